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

    // Replaces how the agreement is shown (tests answer it without a person); an empty
    // function restores the window.
    using Presenter = std::function<bool(const QString &licenseText)>;
    static void setPresenter(Presenter presenter);
};
