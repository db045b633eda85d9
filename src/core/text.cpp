#include "core/text.h"

#include <QRegularExpression>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Unicode White_Space, plus U+FEFF: a byte-order mark pasted in from a
// spreadsheet or a CSV file must not make two equal names differ.
inline bool isWhite(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0d);
    if (c < 0x1680) // Latin, Greek, Cyrillic: only NEL and the no-break space
        return c == 0x85 || c == 0xa0;
    return c == 0xfeff || QChar::isSpace(char32_t{c});
}

// Simple lower-case mapping of one BMP code unit, with "ё" folded into "е".
// Cyrillic and ASCII, the bulk of every name, never reach the Unicode tables.
inline char16_t lowerFolded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    if (c >= 0x430 && c <= 0x44f)
        return c;
    if (c >= 0x410 && c <= 0x42f)
        return char16_t(c + 0x20);
    if (c == 0x401 || c == 0x451) // Ё, ё
        return 0x435;
    const char32_t lower = QChar::toLower(char32_t{c});
    return lower == 0x451 ? char16_t{0x435} : char16_t(lower);
}

// Output buffer written in place; grows only for the rare mapping that
// lengthens the text.
class Writer {
public:
    explicit Writer(qsizetype capacity) : m_out(capacity, Qt::Uninitialized), m_dst(m_out.data()) {}

    void put(char16_t c)
    {
        if (m_pos == m_out.size()) {
            m_out.resize(m_out.size() + 8);
            m_dst = m_out.data();
        }
        m_dst[m_pos++] = QChar(c);
    }

    QString finish()
    {
        m_out.truncate(m_pos);
        return std::move(m_out);
    }

private:
    QString m_out;
    QChar* m_dst;
    qsizetype m_pos = 0;
};

// True when the text has no white space other than single blanks between
// words, so collapsing would give the text back unchanged.
bool isCollapsed(const QString& text)
{
    bool previousBlank = true; // a leading blank counts as a run
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isWhite(c)) {
            if (c != u' ' || previousBlank)
                return false;
            previousBlank = true;
        } else {
            previousBlank = false;
        }
    }
    return text.isEmpty() || !previousBlank;
}

const QRegularExpression& ruleReferenceList()
{
    // A Roman section of I, V, X and dot-separated numbers: II.2.4, V.15.17.
    static const QRegularExpression re(
        uR"(\(([IVX]{1,4}\.[0-9]+(?:\.[0-9]+)*(?:, [IVX]{1,4}\.[0-9]+(?:\.[0-9]+)*)*)\))"_s);
    return re;
}

} // namespace

QString formatRuleReferences(const QString& text)
{
    const auto& re = ruleReferenceList();
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;

    QString out;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += u"(правила, "_s;
        const QStringList items = match.captured(1).split(u", "_s);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString& item = items[i];
            const qsizetype dot = item.indexOf(u'.');
            if (i > 0)
                out += u"; "_s;
            out += u"раздел "_s;
            out += QStringView(item).left(dot);
            out += u", п. "_s;
            out += QStringView(item).mid(dot + 1);
        }
        out += u')';
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString collapseSpaces(const QString& text)
{
    if (isCollapsed(text))
        return text; // shared, no copy

    Writer out(text.size());
    bool pendingBlank = false;
    bool started = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isWhite(c)) {
            pendingBlank = started;
            continue;
        }
        if (pendingBlank) {
            out.put(u' ');
            pendingBlank = false;
        }
        started = true;
        out.put(c);
    }
    return out.finish();
}

QString searchKey(const QString& text)
{
    // Collapse, lower-case and fold in a single pass with one allocation.
    const qsizetype size = text.size();
    const QChar* src = text.constData();
    Writer out(size);
    bool pendingBlank = false;
    bool started = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = src[i].unicode();
        if (isWhite(c)) {
            pendingBlank = started;
            continue;
        }
        if (pendingBlank) {
            out.put(u' ');
            pendingBlank = false;
        }
        started = true;

        if (QChar::isHighSurrogate(c) && i + 1 < size && src[i + 1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, src[i + 1].unicode()));
            ++i;
            if (QChar::requiresSurrogates(lower)) {
                out.put(QChar::highSurrogate(lower));
                out.put(QChar::lowSurrogate(lower));
            } else {
                out.put(char16_t(lower));
            }
        } else if (c == 0x130) {
            // Capital I with dot above lowers to "i" and a combining dot.
            out.put(u'i');
            out.put(0x307);
        } else {
            out.put(lowerFolded(c));
        }
    }
    return out.finish();
}

QString fullName(const QString& lastName, const QString& firstName, const QString& middleName)
{
    // One buffer, and no separator for a missing part, so that a stored
    // (already tidy) name comes back without a second pass.
    QString joined;
    joined.reserve(lastName.size() + firstName.size() + middleName.size() + 2);
    for (const QString* part : {&lastName, &firstName, &middleName}) {
        if (part->isEmpty())
            continue;
        if (!joined.isEmpty())
            joined.append(u' ');
        joined.append(*part);
    }
    return collapseSpaces(joined);
}

QString fullNameFromUtf8(std::string_view lastName, std::string_view firstName, std::string_view middleName)
{
    const std::string_view parts[] = {lastName, firstName, middleName};
    // Nearly every stored name is Cyrillic or Latin letters with no white
    // space inside a part: decoded here straight into the result, two-byte
    // sequences by hand. Anything else goes through the general path.
    QString out(static_cast<qsizetype>(lastName.size() + firstName.size() + middleName.size() + 2),
                Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype pos = 0;
    bool plain = true;
    for (const std::string_view part : parts) {
        if (part.empty())
            continue;
        if (pos > 0)
            dst[pos++] = u' ';
        const auto* p = reinterpret_cast<const unsigned char*>(part.data());
        const auto* end = p + part.size();
        while (p < end) {
            const unsigned char b = *p;
            if (b < 0x80) {
                if (b == ' ' || (b >= 0x09 && b <= 0x0d)) {
                    plain = false;
                    break;
                }
                dst[pos++] = b;
                ++p;
                continue;
            }
            if (b < 0xc2 || b > 0xdf || end - p < 2 || (p[1] & 0xc0) != 0x80) {
                plain = false;
                break;
            }
            const auto c = static_cast<char16_t>(((b & 0x1f) << 6) | (p[1] & 0x3f));
            if (c == 0x85 || c == 0xa0) {
                plain = false;
                break;
            }
            dst[pos++] = c;
            p += 2;
        }
        if (!plain)
            break;
    }
    if (plain) {
        out.truncate(pos);
        return out;
    }

    std::string joined;
    joined.reserve(lastName.size() + firstName.size() + middleName.size() + 2);
    for (const std::string_view part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined.append(part);
    }
    return collapseSpaces(QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size())));
}

QString shortName(const QString& lastName, const QString& firstName, const QString& middleName)
{
    QString initials;
    for (const QString* part : {&firstName, &middleName}) {
        const QString name = collapseSpaces(*part);
        if (name.isEmpty())
            continue;
        const bool pair = name.size() > 1 && name[0].isHighSurrogate() && name[1].isLowSurrogate();
        initials += name.left(pair ? 2 : 1).toUpper();
        initials += u'.';
    }
    const QString last = collapseSpaces(lastName);
    return initials.isEmpty() ? last : last + u' ' + initials;
}

QString pluralRecords(int count)
{
    const long long n = count < 0 ? -static_cast<long long>(count) : count;
    const long long lastTwo = n % 100;
    const long long last = n % 10;
    const QString number = QString::number(count);
    if (lastTwo >= 11 && lastTwo <= 14)
        return number + u" записей"_s;
    if (last == 1)
        return number + u" запись"_s;
    if (last >= 2 && last <= 4)
        return number + u" записи"_s;
    return number + u" записей"_s;
}

QString pluralTwoForms(int count, const QString& singular, const QString& plural)
{
    const long long n = count < 0 ? -static_cast<long long>(count) : count;
    return (n % 10 == 1 && n % 100 != 11) ? singular : plural;
}

} // namespace plyx
