// What a screen reader learns about the window's controls: each hint is
// also the control's accessible description, and every edit and button has
// a name that says what it holds or does and for which frame.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileDialog>

#include "WidgetTesting.h"

namespace stereoaim::testing {
namespace {

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        form = std::make_unique<TForm1>();
    }

    // The form's own controls, not those of the file dialog it carries.
    QList<QWidget *> Controls() const
    {
        const QWidget *dialog = form->OpenDialog();
        QList<QWidget *> controls;
        for (QWidget *widget : form->findChildren<QWidget *>())
            if (widget != dialog && !dialog->isAncestorOf(widget))
                controls.push_back(widget);
        return controls;
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(AccessibilityTest, EveryHintIsAlsoTheAccessibleDescription)
{
    int hinted = 0;
    for (const QWidget *widget : Controls()) {
        if (widget->toolTip().isEmpty())
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        ++hinted;
        EXPECT_EQ(widget->accessibleDescription(), widget->toolTip());
        EXPECT_FALSE(widget->accessibleName().isEmpty());
    }
    EXPECT_EQ(hinted, 17) << "every hint of the form was seen";
}

// The edits and buttons of the left pane lie left of the window's middle,
// those of the right pane right of it; each one's name says which.
TEST_F(AccessibilityTest, EditsAndButtonsAreNamedWithTheirFrame)
{
    const QString left = QStringLiteral("левый кадр");
    const QString right = QStringLiteral("правый кадр");
    int named = 0;
    for (QWidget *widget : Controls()) {
        if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QPushButton *>(widget))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        ++named;
        const QString name = widget->accessibleName();
        ASSERT_FALSE(name.isEmpty());
        // What assistive technology is told is the name set on the control.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        // The path of the last chosen file belongs to whichever side chose it.
        if (widget->objectName() == QStringLiteral("Edit1"))
            continue;
        const int middle = widget->mapTo(form.get(), widget->rect().center()).x();
        const bool onTheLeft = middle < form->width() / 2;
        EXPECT_TRUE(name.endsWith(onTheLeft ? left : right)) << name.toStdString();
        EXPECT_FALSE(name.contains(onTheLeft ? right : left)) << name.toStdString();
    }
    EXPECT_EQ(named, 15) << "nine edits and six buttons";
}

} // namespace
} // namespace stereoaim::testing
