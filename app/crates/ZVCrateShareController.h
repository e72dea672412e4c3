#pragma once

#include "ZVModalTaskController.h"

#include "QFAccessor.h"

#include "objectstore/ManagedObject.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// Shares a crate through the crate-sharing service and shows its link on a sheet: the link,
// the date until which it is valid, Copy Link and, for a crate whose share is still valid,
// Update, which pushes the crate again under its share identifier. The share's identifier,
// link and expiry are saved on the crate as soon as they arrive, so sharing the crate again
// shows the link without asking the service. Cancel closes the sheet at once and drops a
// later answer. One share per controller; done() tells when it is over. Main thread only.
class ZVCrateShareController : public ZVModalTaskController, public QFAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVCrateShareController(QObject *parent = nullptr);
    ~ZVCrateShareController() override;

    void shareCrate(const zv::ManagedObjectPtr &crate);
    // Actions of the link view.
    void update();
    void copyLink();
    void cancel() override;

    // The shared-crate document: "name", "version" ("1.0"), and the dictionary forms of the
    // crate's tracks, releases and charts.
    QVariantMap crateAsDictonary() const;

    zv::ManagedObjectPtr crate() const { return _crate; }
    QWidget *progressView() const { return _progressView; }
    QWidget *linkView() const { return _linkView; }
    // Shown instead of an error while the sharing service's address or key is not set.
    QWidget *setUpView() const { return _setUpView; }
    QWidget *currentView() const { return _currentView; }
    QLineEdit *linkField() const { return _linkField; }
    QLabel *validUntilLabel() const { return _validUntilLabel; }
    QPushButton *updateButton() const { return _updateButton; }

    // QFAccessorDelegate
    void qfAccessorDidFinish(QFAccessor *accessor, const QVariantMap &result) override;
    void qfAccessorDidFail(QFAccessor *accessor, const zv::Error &error) override;

private:
    void buildSheet();
    void setupLinkView();
    void setCurrentView(QWidget *view);
    void send(bool asUpdate);

    QPointer<QWidget> _progressView;
    QPointer<QWidget> _linkView;
    QPointer<QWidget> _setUpView;
    QPointer<QWidget> _currentView;
    QPointer<QLineEdit> _linkField;
    QPointer<QLabel> _validUntilLabel;
    QPointer<QPushButton> _updateButton;
    zv::ManagedObjectPtr _crate;
    std::shared_ptr<QFAccessor> _sharing;
};
