#pragma once

// Text helpers shared by every screen and document: how people are written,
// how names are compared, how rule references read for the user.

#include <QString>

#include <concepts>
#include <string>
#include <string_view>

namespace plyx {

// Anything with the three name fields of an athlete or a judge.
template <typename T>
concept PersonName = requires(const T& person) {
    { person.lastName } -> std::convertible_to<const QString&>;
    { person.firstName } -> std::convertible_to<const QString&>;
    { person.middleName } -> std::convertible_to<const QString&>;
};

// Spells out compact references in parentheses: "(II.2.4)" becomes
// "(правила, раздел II, п. 2.4)". Parentheses holding anything other than a
// list of references separated by ", " are left alone.
QString formatRuleReferences(const QString& text);

// Every run of white space (no-break and other Unicode spaces included)
// becomes one blank; leading and trailing white space goes.
QString collapseSpaces(const QString& text);

// Comparison key for names and territories: collapsed, lower-cased, "ё" read
// as "е". Two names are the same when their keys are equal.
QString searchKey(const QString& text);

// "Фамилия Имя Отчество", with no trailing blank for an empty middle name.
QString fullName(const QString& lastName, const QString& firstName, const QString& middleName);
// The same from the parts' UTF-8 bytes as stored, decoded as one text: the
// registry reads 100,000 names this way.
QString fullNameFromUtf8(std::string_view lastName, std::string_view firstName, std::string_view middleName);
// "Фамилия И.О."; the last name alone when there are no initials.
QString shortName(const QString& lastName, const QString& firstName, const QString& middleName);

template <PersonName P>
QString fullName(const P& person)
{
    return fullName(person.lastName, person.firstName, person.middleName);
}

template <PersonName P>
QString shortName(const P& person)
{
    return shortName(person.lastName, person.firstName, person.middleName);
}

// "1 запись", "3 записи", "11 записей".
QString pluralRecords(int count);
// The singular form after 1, 21, 101 … (not 11, 111 …), else the plural form.
QString pluralTwoForms(int count, const QString& singular, const QString& plural);

} // namespace plyx
