#pragma once

#include "ui/controls/ItemListLayout.h"

namespace plyx::ui {

// Lays its widgets out left to right at their preferred sizes and starts a
// new line when the next one would not fit; the widgets of a line sit at
// its bottom, so captioned drop-downs and plain buttons line up. Hidden
// widgets take no place.
class FlowLayout final : public ItemListLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 12, int verticalSpacing = 10);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

protected:
    int doLayout(const QRect& rect, bool apply) const override;

private:
    int m_hSpacing;
    int m_vSpacing;
};

} // namespace plyx::ui
