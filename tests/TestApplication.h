#pragma once

// The one application object of a test program, made on first use and
// destroyed when the tests end: as a static object it would go after Qt's
// own statics that it still uses, and crash the program on its way out.

#include <gtest/gtest.h>

#include <QApplication>

template <class App = QApplication> App &TestApplication()
{
    class Teardown : public ::testing::Environment {
    public:
        explicit Teardown(App *application) : application_(application) {}
        void TearDown() override { delete application_; }

    private:
        App *application_;
    };
    static App *application = [] {
        static int argc = 1;
        static char name[] = "stereoaim";
        static char *argv[] = {name, nullptr};
        auto *made = new App(argc, argv);
        ::testing::AddGlobalTestEnvironment(new Teardown(made));
        return made;
    }();
    return *application;
}
