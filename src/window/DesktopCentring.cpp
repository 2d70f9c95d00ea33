#include "DesktopCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace stereoaim {

namespace {

// Lives as the window's child until the window has been centred by its
// frame, has been moved by someone else while its frame was not known, or
// shows without a frame.  A window manager that frames a window without
// moving it sends it no event, so once the window shows its frame is
// looked for at short intervals.
class Centring : public QObject {
public:
    explicit Centring(QWidget &window) : QObject(&window), window_(window)
    {
        window_.installEventFilter(this);
        framing_.setInterval(FramingCheckInterval);
        connect(&framing_, &QTimer::timeout, this, &Centring::CheckFrame);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show) {
            window_.removeEventFilter(this);
            Centre();
            if (Framed())
                deleteLater();
            else
                framing_.start();
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds FramingCheckInterval{25};
    // Two seconds in all: window managers frame a window as it is mapped,
    // well within that.
    static constexpr int FramingChecks = 80;

    bool Framed() const { return window_.frameGeometry().size() != window_.size(); }

    void CheckFrame()
    {
        if (Framed())
            Centre();
        if (Framed() || window_.pos() != requested_ || ++checks_ == FramingChecks) {
            framing_.stop();
            deleteLater();
        }
    }

    void Centre()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        const QRect desktop = screen->availableGeometry();
        const QSize frame = window_.frameGeometry().size();
        // A window's position is that of its frame's top-left corner.
        requested_ = {desktop.left() + (desktop.width() - frame.width()) / 2,
                      desktop.top() + (desktop.height() - frame.height()) / 2};
        window_.move(requested_);
    }

    QWidget &window_;
    QTimer framing_;
    int checks_ = 0;
    QPoint requested_;
};

} // namespace

void CentreOnDesktop(QWidget &window)
{
    new Centring(window);
}

} // namespace stereoaim
