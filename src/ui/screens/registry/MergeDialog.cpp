/*
 * Shows one card per candidate record in a modal dialog and reports which record the user wants to
 * keep. setCandidates stores the list and asks for a rebuild, buildContent turns the stored list
 * into widgets, and a click on a card's button passes that record's id to the callback given to
 * setOnKeep. Neither deleting the other record nor closing the dialog happens here: both are left
 * to the callback's owner.
 */
#include "ui/screens/registry/MergeDialog.h"

#include "ui/Theme.h"
#include "ui/controls/KeyboardNavigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// The name in bold, the details in the muted colour of the current theme.
QString summaryHtml(const MergeCandidate& candidate)
{
    // Name and details are escaped because the label renders rich text; a "<" or "&" in a club
    // name would otherwise be read as markup.
    QString html = u"<b>%1</b>"_s.arg(candidate.name.toHtmlEscaped());
    if (!candidate.details.isEmpty())
        html += u"<span style=\"color: %1\">%2</span>"_s.arg(currentPalette().muted.name(),
                                                             candidate.details.toHtmlEscaped());
    return html;
}

} // namespace

MergeDialog::MergeDialog(QWidget* parent)
    : ModalDialog(parent)
{
    setTitle(u"Объединить записи"_s);
    setContentFactory([this] { return buildContent(); });
}

void MergeDialog::setCandidates(std::vector<MergeCandidate> candidates)
{
    // The owner may pass the same list on every refresh; returning early keeps the cards, and with
    // them the focused button, in place.
    if (candidates == m_candidates)
        return;
    m_candidates = std::move(candidates);
    rebuild();
}

void MergeDialog::setOnKeep(std::function<void(const QString& keptId)> onKeep)
{
    m_onKeep = std::move(onKeep);
}

ModalDialog::Content MergeDialog::buildContent()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* text = new QLabel(u"Оставьте правильную запись — вторая будет удалена из справочника. "
                            u"Прошедшие соревнования не изменятся."_s);
    text->setObjectName(u"mergeText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);

    QPushButton* first = nullptr;
    for (const MergeCandidate& candidate : m_candidates) {
        auto* card = new QWidget;
        card->setObjectName(u"mergeCard_"_s + candidate.id);
        card->setProperty("plyxRole", u"card"_s);
        card->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(12);

        // One label, so that a long name, region or club wraps as running
        // text instead of widening the dialog.
        auto* summary = new QLabel;
        summary->setObjectName(u"mergeSummary_"_s + candidate.id);
        summary->setTextFormat(Qt::RichText);
        summary->setWordWrap(true);
        summary->setText(summaryHtml(candidate));
        summary->setAccessibleName(candidate.name + candidate.details);
        row->addWidget(summary, 1, Qt::AlignVCenter);

        auto* keep = new QPushButton(u"Оставить эту"_s);
        keep->setObjectName(u"mergeKeepButton_"_s + candidate.id);
        keep->setProperty("kind", u"primary"_s);
        keep->setAutoDefault(true);
        keep->setAccessibleDescription(candidate.name);
        // The id is copied because the loop's reference points into m_candidates, which a later
        // setCandidates replaces while the button may still exist.
        const QString id = candidate.id;
        connect(keep, &QPushButton::clicked, this, [this, id] {
            // Calling a local copy keeps the function object alive even if the call itself
            // replaces m_onKeep.
            if (const auto onKeep = m_onKeep)
                onKeep(id);
        });
        row->addWidget(keep, 0, Qt::AlignVCenter);
        column->addWidget(card);
        if (!first)
            first = keep;
    }
    // The first card's button takes the focus; with no candidates there is none to take it.
    if (first)
        autoFocusOnShow(first);
    return Content{body, {}, nullptr};
}

} // namespace plyx::ui
