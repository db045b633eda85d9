/*
 * Compares the people stored in a competition with the registry and lets the user take over the
 * registry's values after seeing them. refresh() computes the differences once and hands the same
 * list to the warning line and to the dialog, so both show the same state. Two schedulers drive
 * it: a registry change runs the full comparison, a competition change only a check whether
 * anything is published. Applying writes through refreshFromRegistry() and then runs refresh()
 * again, so the line follows the data and is not reset by hand.
 */
#include "ui/screens/crews/RegistryChangedNotice.h"

#include "core/entities.h"
#include "core/text.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

QString shown(const QString& value)
{
    return value.isEmpty() ? u"—"_s : value;
}

// As tall as its rows, so the dialog's body scrolls as a whole.
class DifferencesTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    QSize sizeHint() const override
    {
        // The height is the header, the frame at top and bottom, and the rows: a header of 24, a
        // frame of 1 and three rows of 30 give 24 + 2 + 90 = 116. The table's scroll bars are off,
        // so a smaller height would cut off the last rows.
        int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
        for (int r = 0; r < rowCount(); ++r)
            height += rowHeight(r);
        return {QTableWidget::sizeHint().width(), height};
    }
};

} // namespace

RegistryRefreshDialog::RegistryRefreshDialog(QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(u"registryRefreshDialog"_s);
    setTitle(u"Обновить из справочника"_s);
    setWide(true);
    setContentFactory([this] { return buildContent(); });
}

void RegistryRefreshDialog::setDifferences(const std::vector<FieldDifference>& differences)
{
    // refresh() and openDialog() both pass their list here, often an unchanged one. Returning
    // early keeps the table as it is instead of building it anew.
    if (differences == m_differences)
        return;
    m_differences = differences;
    rebuild();
}

void RegistryRefreshDialog::setOnApply(std::function<void()> onApply)
{
    m_onApply = std::move(onApply);
}

void RegistryRefreshDialog::setOnClose(std::function<void()> onClose)
{
    // The callback is needed twice, by the "Отмена" button and by the base class. The copy has to
    // come first, as the parameter is empty after the move.
    m_onClose = onClose;
    ModalDialog::setOnClose(std::move(onClose));
}

ModalDialog::Content RegistryRefreshDialog::buildContent()
{
    auto* table = new DifferencesTable(static_cast<int>(m_differences.size()), 4);
    table->setObjectName(u"registryDifferencesTable"_s);
    table->setHorizontalHeaderLabels({u"Кто"_s, u"Поле"_s, u"Было"_s, u"Станет"_s});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus or selection the table is read only, and Tab goes past it to the buttons.
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    // The name and the two values share the width left over by the field column, which takes only
    // what its text needs. Long values wrap, and the tooltip repeats the full text.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    for (std::size_t i = 0; i < m_differences.size(); ++i) {
        const FieldDifference& d = m_differences[i];
        const int row = static_cast<int>(i);
        const QString cells[] = {d.name, d.field, shown(d.from), shown(d.to)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            table->setItem(row, column, item);
        }
    }
    table->resizeRowsToContents();

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"registryRefreshCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The local copy keeps the callable alive while it runs, even if it replaces the stored
        // one. An unset callback makes the click do nothing.
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    });
    auto* apply = new QPushButton(u"Обновить"_s);
    apply->setObjectName(u"registryRefreshApplyButton"_s);
    apply->setProperty("kind", u"primary"_s);
    connect(apply, &QPushButton::clicked, this, [this] {
        if (const std::function<void()> onApply = m_onApply)
            onApply();
    });
    return Content{table, {cancel, apply}, apply};
}

RegistryChangedNotice::RegistryChangedNotice(AppContext& ctx, CompetitionFile& file, QWidget* parent)
    : QFrame(parent)
    , m_ctx(ctx)
    , m_file(file)
{
    setObjectName(u"registryChangedNotice"_s);
    auto* row = new QHBoxLayout(this);
    // The button sits inside the warning box, not on its edges.
    row->setContentsMargins(0, 5, 8, 5);
    row->setSpacing(12);
    m_label = new QLabel(this);
    m_label->setObjectName(u"registryChangedLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setProperty("plyxRole", u"warning"_s);
    row->addWidget(m_label, 1);
    m_button = new QPushButton(u"Обновить из справочника"_s, this);
    m_button->setObjectName(u"registryRefreshButton"_s);
    // Outside a QDialog a push button reacts only to Space by default; this makes Enter press it
    // too.
    m_button->setAutoDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this] { openDialog(); });
    row->addWidget(m_button);

    m_dialog = new RegistryRefreshDialog(this);
    m_dialog->setOnClose([this] {
        m_dialog->setOpen(false);
        window()->activateWindow();
        // The line may have been hidden while the dialog was open, because refresh() hides it once
        // no differences are left. The focus returns to the button only if it can be seen.
        if (m_button->isVisible())
            m_button->setFocus(Qt::OtherFocusReason);
    });
    m_dialog->setOnApply([this] { apply(); });

    const auto report = [this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось сравнить со справочником: %1"_s.arg(errorText(error)));
    };
    // The error handlers are set before the first run below, and the label and the dialog exist by
    // then because refresh() uses both.
    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    m_refresh->setErrorHandler(report);
    m_refresh->watch(ctx.registry);
    m_publishedCheck = new RefreshScheduler(this, [this] { onCompetitionChanged(); });
    m_publishedCheck->setErrorHandler(report);
    m_publishedCheck->watch(file);
    // Hidden first, so the line appears only after a comparison has found something.
    hide();
    m_refresh->refreshNow();
}

RegistryChangedNotice::~RegistryChangedNotice() = default;

int RegistryChangedNotice::peopleCount(const std::vector<FieldDifference>& differences)
{
    // Kind and id together form the key, since the same id may occur under two kinds. Differences
    // with the keys a/7, a/7 and b/7 count as two people: the second changed field of a/7 adds
    // nothing.
    QSet<QString> people;
    for (const FieldDifference& d : differences)
        people.insert(d.kind + u'/' + d.id);
    return static_cast<int>(people.size());
}

void RegistryChangedNotice::refresh()
{
    // The flag is kept for onCompetitionChanged(), which compares against it. With nothing
    // published the comparison is skipped, and the empty list hides the line and closes an open
    // dialog below.
    m_published = anythingPublished(m_file.db());
    m_differences = m_published ? registryDifferences(m_file.db(), m_ctx.registry.db())
                                : std::vector<FieldDifference>();
    const int people = peopleCount(m_differences);
    const QString text = u"Справочник изменился: %1"_s.arg(pluralRecords(people));
    if (m_label->text() != text)
        m_label->setText(text);
    setVisible(people > 0);
    m_dialog->setDifferences(m_differences);
    if (people == 0 && m_dialog->isOpen())
        m_dialog->setOpen(false);
}

void RegistryChangedNotice::onCompetitionChanged()
{
    // Edits that leave the published state as it was end here. When it flips, refresh() also
    // stores the new state, so the next edit is measured against that.
    if (anythingPublished(m_file.db()) != m_published)
        refresh();
}

void RegistryChangedNotice::openDialog()
{
    m_dialog->setDifferences(m_differences);
    m_dialog->setOpen(true);
}

void RegistryChangedNotice::apply()
{
    int refreshed = 0;
    try {
        // On failure the dialog stays open with its list, so the user can try again or cancel.
        refreshed = refreshFromRegistry(m_file.db(), m_ctx.registry.db());
    } catch (...) {
        m_ctx.error(u"Не удалось обновить из справочника: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_dialog->setOpen(false);
    // Runs at once, so the line is up to date before the message appears. The number in the
    // message is what refreshFromRegistry() returned, not the count shown in the line.
    m_refresh->refreshNow();
    window()->activateWindow();
    m_ctx.info(u"Обновлено: %1"_s.arg(pluralRecords(refreshed)));
}

void RegistryChangedNotice::paintEvent(QPaintEvent*)
{
    // One warning box around the text and the button.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The colour is read on each paint, so a changed palette needs only a repaint.
    painter.setBrush(currentPalette().warningBackground);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace plyx::ui
