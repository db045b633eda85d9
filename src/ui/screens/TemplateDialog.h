#pragma once

#include "ui/controls/ModalDialog.h"

#include <QPushButton>

#include <functional>

class QVBoxLayout;

namespace plyx::ui {

// A large button with a heading and a muted description under it, both
// wrapped to the width it gets.
class ChoiceButton : public QPushButton {
    Q_OBJECT
public:
    ChoiceButton(const QString& heading, const QString& description, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QVBoxLayout* m_layout = nullptr;
};

// "Новое соревнование": one choice per competition template. Choosing one
// closes the dialog and then reports the template's id; "Отмена", the close
// button and Escape just close it.
//
// Object names: "templateButton_{id}" for the choices, "templateCancelButton".
class TemplateDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(std::function<void(const QString& templateId)> chosen, QWidget* parent = nullptr);

private:
    Content buildContent();

    std::function<void(const QString&)> m_chosen;
};

} // namespace plyx::ui
