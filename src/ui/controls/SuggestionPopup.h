#pragma once

#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QString>

namespace plyx::ui {

// One entry of a suggestion list: the text, an optional muted detail after
// it, and whether it is the "create" entry (set off by a line above it and
// the accent colour).
struct SuggestionItem {
    QString text;
    QString detail;
    bool create = false;
    bool strong = false; // the text in bold, as a record's name

    SuggestionItem() = default;
    SuggestionItem(QString itemText, QString itemDetail = {}, bool isCreate = false) // NOLINT: from text
        : text(std::move(itemText))
        , detail(std::move(itemDetail))
        , create(isCreate)
    {
    }
    bool operator==(const SuggestionItem&) const = default;
};

// The list under (or above) an input, in the anchor's window: at the
// input's left edge with its width; upwards when the room below (window
// height minus the input's bottom) is under 200 px and the room above is
// larger, its bottom 2 px above the input; otherwise downwards, its top 2 px
// below. Its height is at most the room on that side less 8 px, clamped to
// 120..320 px; longer lists scroll. It follows window resizes and every
// scroll or move of the input's ancestors, stacks above everything and
// belongs to the anchor's window, so it stays usable over a modal window.
// It never takes focus; a mouse press on an entry reports entryPressed.
// Object name "suggestionPopup".
class SuggestionPopup : public QListWidget {
    Q_OBJECT
public:
    struct Placement {
        QRect geometry; // in window coordinates
        bool upwards = false;
        int maxHeight = 0;
    };
    static constexpr int kGap = 2;
    static constexpr int kMinHeight = 120;
    static constexpr int kMaxHeight = 320;
    static constexpr int kRoomMargin = 8;
    static constexpr int kOpenUpBelow = 200;

    // Where a list of `contentHeight` pixels goes for an input occupying
    // `anchor` (window coordinates) in a window `windowHeight` pixels high.
    static Placement place(const QRect& anchor, int windowHeight, int contentHeight);

    explicit SuggestionPopup(QWidget* anchor);
    ~SuggestionPopup() override;

    // Replaces the entries, reusing rows; the highlight is clamped.
    void setItems(const QList<SuggestionItem>& items);
    QList<SuggestionItem> items() const { return m_items; }
    int highlight() const { return currentRow(); }
    void setHighlight(int index);

    // Shows the list at its place and hides it.
    void popUp();
    void dismiss();
    // Recomputes the place from the anchor's current geometry.
    void reposition();

    // The item data role marking the create entry (bool).
    static constexpr int kCreateRole = Qt::UserRole + 1;
    static constexpr int kDetailRole = Qt::UserRole + 2;
    static constexpr int kStrongRole = Qt::UserRole + 3;

signals:
    void entryPressed(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors(bool watch);
    int contentHeight();

    QPointer<QWidget> m_anchor;
    QList<SuggestionItem> m_items;
    QList<QPointer<QWidget>> m_watched;
};

// A line edit with a SuggestionPopup and its keyboard: while the list is
// shown, Down and Up move the highlight cyclically, Enter takes the
// highlighted entry, Escape hides the list; keys are consumed only then.
// Focusing or typing opens the list when there is something to show,
// losing focus closes it, typing moves the highlight to the first entry and
// a mouse press on an entry takes it without taking focus from the input.
// Subclasses say what the entries are and what taking one does.
class SuggestionInput : public QLineEdit {
    Q_OBJECT
public:
    explicit SuggestionInput(QWidget* parent = nullptr);
    ~SuggestionInput() override;

    bool isListShown() const;
    // Index of the highlighted entry; -1 while the list is hidden.
    int highlight() const;
    // The entries as they were last computed (while the input had focus).
    const QList<SuggestionItem>& entries() const { return m_entries; }
    // The popup, once it has been needed.
    SuggestionPopup* popup() const { return m_popup; }

    // Recomputes the entries (e.g. after the data behind them changed),
    // keeping the highlight where it can. Nothing while unfocused.
    void refreshEntries();
    void setAutoFocus(bool autoFocus);

protected:
    virtual QList<SuggestionItem> computeEntries() const = 0;
    // Whether these entries are worth showing; by default any.
    virtual bool shouldShow(const QList<SuggestionItem>& entries) const;
    virtual void takeEntry(int index) = 0;

    // Recomputes and shows or hides; resetHighlight moves it to the first.
    void updateList(bool resetHighlight);
    void hideList();
    void resetHighlight() { m_highlight = 0; }

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ensurePopup();
    void onEntryPressed(int index);

    QList<SuggestionItem> m_entries;
    int m_highlight = 0;
    QPointer<SuggestionPopup> m_popup;
};

} // namespace plyx::ui
