#pragma once

#include "ui/controls/ItemListLayout.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace plyx::ui {

// A captioned form field: the caption, then the hint (smaller, muted) when
// there is one, then the control. A caption ending in " *" marks a required
// field. The control keeps its own object name; when it has no accessible
// name it takes the caption without the " *" mark, so tests and screen
// readers find it by the text the user sees. A wide field takes a whole row
// of a FormGridLayout.
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& caption, QWidget* control, const QString& hint = {}, bool wide = false,
              QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    QWidget* control() const { return m_control; }
    QLabel* captionLabel() const { return m_captionLabel; }
    QLabel* hintLabel() const { return m_hintLabel; }
    bool isWide() const { return m_wide; }
    bool isRequired() const;
    // Whether the control holds a value: text that is not blank, a date, a
    // chosen drop-down entry. Controls of other kinds always count as filled.
    bool isFilled() const;

    void setHint(const QString& hint);

private:
    QString m_caption;
    QWidget* m_control;
    QLabel* m_captionLabel;
    QLabel* m_hintLabel;
    bool m_wide;
};

// Lays fields out in as many columns as fit at least 260 px each; a wide
// FormField (or any widget with the property formWide = true) takes a whole
// row. Fields of a row share its height and sit at its bottom, so controls
// line up even when only some fields have hints. Hidden widgets take no
// place.
class FormGridLayout : public ItemListLayout {
public:
    static constexpr int kMinColumnWidth = 260;

    explicit FormGridLayout(QWidget* parent = nullptr);

    // The number of columns for a content width.
    static int columnsFor(int width, int spacing);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

    int horizontalSpacing() const { return m_hSpacing; }
    int verticalSpacing() const { return m_vSpacing; }

protected:
    int doLayout(const QRect& rect, bool apply) const override;

private:
    int m_hSpacing = 16;
    int m_vSpacing = 14;
};

// Whether every required FormField inside the form (shown ones only) is
// filled.
bool requiredFieldsFilled(const QWidget* form);

// Keeps the save button enabled exactly while the form's required fields
// are filled and `extraValid` (when given) agrees. Binds the required fields
// present now; call again after adding fields.
void bindSaveButton(QWidget* form, QAbstractButton* saveButton, std::function<bool()> extraValid = {});

} // namespace plyx::ui
