#pragma once
// Qt side of TForm, shared by the layer's own sources only.
#include "platform/Form.h"
#include "platform/Timer.h"

#include <QBackingStore>
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QWindow>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class TFormWindow : public QWindow {
public:
    explicit TFormWindow(TForm& form);

    // Turns the window into one that shows the description's background
    // colour, for when no GL context can be had.
    void ShowBackgroundColour();
    void Invalidate();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FitOuterFrame();
    void DeliverResizeIfChanged();
    void DeliverPaint();
    void BindCurrentContext();
    void PaintBackground();
    void WriteLegacyTitle();
    bool CanDraw() const;
    static QEvent::Type PaintRequest();

    TForm& form;
    bool frameFitted = false;
    bool paintPending = false;
    std::unique_ptr<QBackingStore> backingStore;
};

struct TForm::Impl {
    explicit Impl(TForm& form) : window(form) {}

    TFormWindow window;
    QPoint framePosition;
    QSize outerSize{320, 240};
    QColor backgroundColour;
    std::optional<QSize> reportedClientSize;

    std::map<std::string, TNotifyEvent> handlers;
    std::map<std::string, TTimer**> componentFields;
    std::vector<std::unique_ptr<TTimer>> components;

    TNotifyEvent onCreate, onDestroy, onPaint, onResize;
    bool released = false;
};
