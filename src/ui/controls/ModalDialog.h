#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace plyx::ui {

// A modal window over the application whose contents exist only while it is
// open. The caller owns the open flag: the close button "✕" and Escape only
// call the close callback, and the window closes when the caller turns the
// flag off (setOpen(false)). Opening builds the body and footer afresh from
// the content factory, so a form inside starts with its initial values every
// time; rebuild() does the same while open (e.g. for a different record).
//
// Width 760 px, at most 92 % of the window's width (wide: 1100 px and 96 %);
// the body scrolls when taller than 70 % of the window's height. The rest of
// the window is dimmed while the dialog is open. Enter that no control has
// handled presses the content's default button, when there is one and it is
// enabled.
//
// Object names: "modalDialog" (this window), "modalTitleLabel",
// "modalCloseButton" (accessible name "Закрыть"), "modalBodyScroll",
// "modalFooter", "modalDimOverlay" (on the parent window).
class ModalDialog : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QWidget* body = nullptr;
        // Right-aligned row of buttons; empty for no footer.
        QList<QWidget*> footer;
        // Pressed by an unhandled Enter; must be one of `footer`.
        QAbstractButton* defaultButton = nullptr;
    };
    using ContentFactory = std::function<Content()>;

    // `parent` is the widget whose window the dialog covers; the dialog is a
    // separate top-level window owned by it.
    explicit ModalDialog(QWidget* parent = nullptr);
    ~ModalDialog() override;

    void setTitle(const QString& title);
    QString title() const;
    void setOnClose(std::function<void()> onClose);
    void setContentFactory(ContentFactory factory);
    void setWide(bool wide);
    bool isWide() const { return m_wide; }

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // Replaces body and footer with fresh ones; nothing while closed.
    void rebuild();

    // The current contents; null while closed.
    QWidget* body() const { return m_body; }
    QWidget* footer() const { return m_footer; }

    // The width and body height limits for a window of the given size.
    static int widthFor(int windowWidth, bool wide);
    static int maxBodyHeightFor(int windowHeight);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestClose();
    void buildContent();
    void dropContent();
    void updateGeometryForWindow();
    QWidget* hostWindow() const;
    QSize hostSize() const;

    QString m_titleText;
    std::function<void()> m_onClose;
    ContentFactory m_factory;
    bool m_wide = false;
    bool m_open = false;
    bool m_closingForReal = false;

    QLabel* m_title = nullptr;
    QToolButton* m_closeButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_footer;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QWidget> m_dim;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace plyx::ui
