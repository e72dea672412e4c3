// Work of the start-up put off until it is first needed.
#include "StartupDeferral.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

// Text reaches the field by three routes: key presses, setText(), and text already there when
// zvEnableClearButtonOnFirstUse() is called. Each case builds its own window, which owns the field
// and destroys it at the end of the pass.
TEST(StartupDeferralTest, AFieldGetsItsClearButtonWithItsFirstTextAndTheButtonClears)
{
    struct Case
    {
        const char *label;
        QString textAtTheStart;
        std::function<void(QLineEdit &)> giveText;
    };
    const Case cases[] = {
        {"typed", {}, [](QLineEdit &field) { QTest::keyClicks(&field, QStringLiteral("deep")); }},
        {"set", {}, [](QLineEdit &field) { field.setText(QStringLiteral("deep")); }},
        {"held from the start", QStringLiteral("deep"), [](QLineEdit &) {}},
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *field = new QLineEdit(&window);
        field->setPlaceholderText(QStringLiteral("Search"));
        // Set before the deferral is asked for, so the third case finds text at the call and must
        // have its button at once.
        field->setText(c.textAtTheStart);
        (new QVBoxLayout(&window))->addWidget(field);
        window.resize(240, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.label;
        zvEnableClearButtonOnFirstUse(field);
        field->setFocus();
        // Neither showing the field nor focusing it makes the button (an empty field shows none).
        EXPECT_EQ(field->isClearButtonEnabled(), !c.textAtTheStart.isEmpty()) << c.label;

        c.giveText(*field);
        ASSERT_TRUE(field->isClearButtonEnabled()) << c.label;
        // QLineEdit makes its clear button as a QToolButton child once enabled, so the search
        // comes after that check.
        QToolButton *clear = field->findChild<QToolButton *>();
        ASSERT_NE(clear, nullptr) << c.label;
        // Waiting runs the event loop, as the button may show only after some events.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clear->isVisible(); })) << c.label;
        QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
        EXPECT_TRUE(field->text().isEmpty()) << c.label;
    }
}
