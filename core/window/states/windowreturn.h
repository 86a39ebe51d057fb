#pragma once

#include <QObject>
#include <QScopedPointer>

class QWindow;
class WindowReturnPrivate;

// Tells when a shown window shows again after the platform hid it while Qt still counts it
// visible: minimised to the task bar (a window manager unmaps it), or left on another
// desktop. What the window had to give up meanwhile is put back then.
class WindowReturn : public QObject
{
    Q_OBJECT

public:
    explicit WindowReturn(QWindow *window);
    ~WindowReturn() override;

signals:
    void shownAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScopedPointer<WindowReturnPrivate> d;
};
