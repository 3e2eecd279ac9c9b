// The display sizes the screens are placed by. On Windows these are the
// metrics of a maximised window's client area, the desktop's work area and
// the primary display; here the first two are the primary screen's available
// geometry (the desktop without panels and docks) and the last its geometry.
#pragma once

#include <QRect>
#include <QSize>

namespace teishutsu {

class ScreenMetrics {
  public:
    virtual ~ScreenMetrics() = default;
    // The client area of a maximised window: what centring uses.
    virtual QSize FullScreenClientArea() const = 0;
    // The desktop without the task bar: the height limit of the confirmation
    // screen.
    virtual QRect WorkArea() const = 0;
    // The whole primary display, task bar included: the completion backdrop.
    virtual QSize PrimaryDisplaySize() const = 0;
};

// The primary screen as Qt reports it. Needs a QGuiApplication; with no
// screen at all it reports 1024 x 768.
class QtScreenMetrics final : public ScreenMetrics {
  public:
    QSize FullScreenClientArea() const override;
    QRect WorkArea() const override;
    QSize PrimaryDisplaySize() const override;
};

// Fixed sizes for tests. The default is a 1024 x 768 display whose work area
// and maximised client area are 1024 x 738 (a 30-pixel task bar).
class FakeScreenMetrics final : public ScreenMetrics {
  public:
    FakeScreenMetrics() = default;
    FakeScreenMetrics(QSize clientArea, QRect workArea, QSize display)
        : clientArea_(clientArea), workArea_(workArea), display_(display) {}

    QSize FullScreenClientArea() const override { return clientArea_; }
    QRect WorkArea() const override { return workArea_; }
    QSize PrimaryDisplaySize() const override { return display_; }

    void SetFullScreenClientArea(QSize size) { clientArea_ = size; }
    void SetWorkArea(QRect area) { workArea_ = area; }
    void SetPrimaryDisplaySize(QSize size) { display_ = size; }

  private:
    QSize clientArea_{1024, 738};
    QRect workArea_{0, 0, 1024, 738};
    QSize display_{1024, 768};
};

}  // namespace teishutsu
