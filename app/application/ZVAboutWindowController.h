#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;
class QTextBrowser;
class QWidget;

// The about window: the application's icon and name, the version ("1.6 (1.6.0)": the short
// version and the build version), the copyright line, the credits, and a button that shows
// the licence as a sheet on the window. One instance for the whole run.
class ZVAboutWindowController : public QObject
{
    Q_OBJECT

public:
    static ZVAboutWindowController &sharedInstance();

    // Centres the window the first time, then brings it up.
    void showWindow();
    // Opens the licence sheet.
    void showLicense();

    QWidget *window() const { return _window; }
    QLabel *versionField() const { return _versionField; }
    QLabel *copyrightField() const { return _copyrightField; }
    QTextBrowser *creditsTextView() const { return _creditsTextView; }
    QPushButton *licenseButton() const { return _licenseButton; }
    QDialog *licenseSheet() const { return _licenseSheet; }

    // "%1 (%2)" filled with the short and the build version.
    static QString versionText(const QString &shortVersion, const QString &buildVersion);
    // The version field's versions, for builds other than this one; empty ones take the
    // application's.
    void setVersions(const QString &shortVersion, const QString &buildVersion);

private:
    ZVAboutWindowController();

    QPointer<QWidget> _window;
    QLabel *_versionField = nullptr;
    QLabel *_copyrightField = nullptr;
    QTextBrowser *_creditsTextView = nullptr;
    QPushButton *_licenseButton = nullptr;
    QPointer<QDialog> _licenseSheet;
    bool _centred = false;
};
