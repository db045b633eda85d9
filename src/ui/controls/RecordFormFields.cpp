/*
 * Builds the inputs of the record forms and reads their suggestions; the inputs are returned
 * without a parent, so the caller must put them in a layout or delete them.
 */
#include "ui/controls/RecordFormFields.h"

#include "ui/controls/AutocompleteField.h"

#include <QLineEdit>
#include <QtDebug>

#include <exception>

namespace plyx::ui {

QLineEdit* makeEdit(const QString& name, const QString& text)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setText(text);
    return edit;
}

AutocompleteField* makeSuggestingEdit(const QString& name, const QString& text, const QStringList& options)
{
    auto* edit = new AutocompleteField;
    edit->setObjectName(name);
    edit->setOptions(options);
    edit->setValue(text);
    return edit;
}

QStringList readSpellings(const Database& registry, QStringList (*read)(const Database&))
{
    try {
        return read(registry);
    } catch (const std::exception& e) {
        // The failure is logged and an empty list returned, so the form can still open.
        qWarning("Подсказки справочника недоступны: %s", e.what());
        return {};
    }
}

} // namespace plyx::ui
