/*
 * Builds a file name from cleaned parts: the discipline, category and kind form a tail that is
 * measured first, the title gets the length that remains, and safeFileName applies the final cut
 * and checks.
 */
#include "documents/protocols/ProtocolFileName.h"

#include <QRegularExpression>
#include <QStringList>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxBaseLength = 90;

QString statusWord(const QString& status)
{
    if (status == u"preliminary"_s)
        return u"предварительный"_s;
    if (status == u"official"_s)
        return u"официальный"_s;
    // Any id other than the two above reads as a draft.
    return u"черновик"_s;
}

bool isReservedDeviceName(const QString& stem)
{
    static const QRegularExpression reserved(u"^(con|prn|aux|nul|com[1-9]|lpt[1-9])$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem).hasMatch();
}

} // namespace

QString cleanFileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            continue;
        switch (c.unicode()) {
        case u':':
            // "Этап 1: финал" becomes "Этап 1 - финал"; simplified() below folds any doubled
            // spaces this creates.
            out += u" -"_s;
            break;
        case u'\\':
        case u'/':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            out += u'-';
            break;
        default:
            out += c;
        }
    }
    return out.simplified();
}

QString safeFileName(const QString& text)
{
    // The cut can leave a dot or space at the new end, so the trimming has to follow it.
    QString name = cleanFileNamePart(text).left(kMaxBaseLength);
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    while (!name.isEmpty() && name.front().isSpace())
        name.remove(0, 1);
    if (name.isEmpty())
        return u"Протокол"_s;
    if (isReservedDeviceName(name.section(u'.', 0, 0)))
        name += u'_';
    return name;
}

QString shortenAtWord(const QString& text, int n)
{
    if (text.size() <= n)
        return text;
    // Looking at n + 1 characters keeps a word that ends exactly at the limit: "Кубок реки" with n
    // = 5 finds the space at index 5 and gives "Кубок".
    const qsizetype space = text.left(n + 1).lastIndexOf(u' ');
    const QString cut = space > 0 ? text.left(space) : text.left(n);
    return cut.trimmed();
}

QString protocolFileName(const QString& competitionTitle, const QString& disciplineLabel,
                         const QString& categoryText, ProtocolKind kind, const std::optional<QString>& status)
{
    QString tail = cleanFileNamePart(disciplineLabel) + u' ' + cleanFileNamePart(categoryText) + u" — "_s +
                   (kind == ProtocolKind::Start ? u"стартовый протокол"_s : u"результаты"_s);
    if (status)
        tail += u" ("_s + statusWord(*status) + u')';
    // The 3 is the length of " — ". A tail of 60 characters leaves 90 - 60 - 3 = 27 for the title;
    // with room below 8 the title is dropped.
    const int room = kMaxBaseLength - static_cast<int>(tail.size()) - 3;
    const QString title = cleanFileNamePart(competitionTitle);
    const QString base = title.isEmpty() || room < 8 ? tail : shortenAtWord(title, room) + u" — "_s + tail;
    return safeFileName(base);
}

} // namespace plyx
