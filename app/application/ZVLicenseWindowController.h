#pragma once

#include <QString>

#include <functional>

class QWidget;

// The end-user licence agreement, shown modally before launch completes: the "License" text
// of the application's resources and the buttons "Agree" and "Decline".
class ZVLicenseWindowController
{
public:
    // The licence text (HTML).
    static QString licenseText();

    // Shows the agreement and answers whether the user agreed.
    bool runModal(QWidget *parent = nullptr);

    // How this agreement is shown (answers whether the user agreed); empty: the window.
    using Presenter = std::function<bool(const QString &licenseText)>;
    void setPresenter(Presenter presenter) { _presenter = std::move(presenter); }

private:
    Presenter _presenter;
};
