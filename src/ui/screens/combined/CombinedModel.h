#pragma once

// The combined standing table of one category: team and number, the place
// and points of every combined discipline, the total, the place (or the
// mark that stands for it) and the rank earned. Rows come from the computed
// standing on every refresh; while the crews and their order stay the same
// the cells change in place. The rank is the only edit; it goes to the
// callback, which writes it.

#include "core/combined.h"
#include "ui/controls/CrewRows.h"
#include "ui/screens/discipline/StartOrderModel.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

namespace plyx::ui {

// What one row shows.
struct CombinedLine {
    CrewId crewId = 0;
    QString label; // crewLabel, for the journal
    QString teamName;
    std::optional<int> number;
    bool outOfCompetition = false;
    // One per discipline of the table: place and points as shown (both
    // empty for a crew not entered there or a discipline not held yet).
    std::vector<std::pair<QString, QString>> cells;
    QString total;      // only with a place
    QString place;      // the place, "ВК", "ДИСКВ/С", "—" or empty
    bool noFinishRule = false;
    QString disqualifiedFrom; // discipline label; empty when not disqualified
    QString rankEarned;

    bool operator==(const CombinedLine&) const = default;
};

inline const QString kOutOfCompetitionMark = QStringLiteral("ВК");
inline const QString kDisqualifiedMark = QStringLiteral("ДИСКВ/С");
inline const QString kNoFinishMark = QStringLiteral("—");
inline const QString kNoFinishRuleLink = QStringLiteral("правила, раздел V, п. 18.5");
inline const QString kDisqualifiedNote = QStringLiteral("дискв.");

// The rows as the table shows them; `disciplines` are the category's
// combined disciplines, in order.
std::vector<CombinedLine> combinedLines(const std::vector<CombinedRow>& rows, const QStringList& disciplines);

class CombinedModel : public CrewRowsModel<CombinedLine> {
    Q_OBJECT
public:
    enum Role {
        CrewIdRole = Qt::UserRole,
        OutOfCompetitionRole = Qt::UserRole + 1,
        NoFinishRuleRole = Qt::UserRole + 2, // place column: the rule link under the mark
        DisqualifiedRole = Qt::UserRole + 3, // place column: "дискв." under the mark
        BoldRole = Qt::UserRole + 4,
    };
    // The crew and its new rank ("" for none); answers whether it was written.
    using RankCallback = std::function<bool(CrewId crewId, const QString& rank)>;

    explicit CombinedModel(QObject* parent = nullptr);

    // The disciplines (ids) give the columns; a change resets the model.
    void setDisciplines(const QStringList& disciplines);
    const QStringList& disciplines() const { return m_disciplines; }
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setOnRank(RankCallback onRank) { m_onRank = std::move(onRank); }

    // Sections: 0 team, 1 number, then two per discipline, then the total,
    // the place and the rank.
    int teamSection() const { return 0; }
    int numberSection() const { return 1; }
    int placeSectionOf(int discipline) const { return 2 + 2 * discipline; }
    int totalSection() const { return 2 + 2 * static_cast<int>(m_disciplines.size()); }
    int placeSection() const { return totalSection() + 1; }
    int rankSection() const { return totalSection() + 2; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The second header row: "Место" and "Очки" under a discipline, the
    // caption itself elsewhere. The first row comes from groupOf().
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The discipline label over a section, empty for the sections whose
    // caption spans both header rows.
    QString groupOf(int section) const;

private:
    QStringList m_disciplines;
    bool m_locked = false;
    RankCallback m_onRank;
};

// A header of two rows: a discipline's label over its "Место" and "Очки",
// the other captions over both rows.
class TwoRowHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TwoRowHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The crew name with its out-of-competition mark, the place with the mark
// and the rule link or "дискв." under it, the rank as a drop-down.
class CombinedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// As tall as its rows, with the two-row header. A click on the rule link of
// a place cell, or Enter or Space on that cell, asks for the explanation.
class CombinedTable : public StartOrderTable {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 46;

    explicit CombinedTable(QWidget* parent = nullptr);
    // Column widths for the model's current columns.
    void layoutColumns();

signals:
    void ruleLinkActivated(CrewId crewId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool isRuleCell(const QModelIndex& index) const;
};

} // namespace plyx::ui
