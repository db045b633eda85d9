#pragma once

// The two drawings of a parallel-sprint bracket on screen: the first stage
// (when there is one) and the second stage, the same pictures the protocols
// print, side by side in a block that scrolls sideways. A click on a drawing
// opens it larger in a window of its own, which Escape, "Закрыть" or a click
// beside the drawing closes. A drawing is re-rendered only when its picture
// changed.
//
// Object names: "bracketFigures", "bracketStage1", "bracketStage2" (the
// drawings), "bracketStage1Heading", "bracketStage2Heading", "bracketZoom"
// (the window), "bracketZoomDrawing", "bracketZoomCloseButton".

#include "documents/bracket/BracketDrawing.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QSvgRenderer;

namespace plyx::ui {

class ModalDialog;

// One SVG picture drawn at `scale` units per pixel of its natural size.
class SvgPicture : public QWidget {
    Q_OBJECT
public:
    explicit SvgPicture(QWidget* parent = nullptr);
    ~SvgPicture() override;

    // Parses the picture only when its text differs from the one shown.
    void setDrawing(const BracketDrawing& drawing);
    const QString& svg() const { return m_svg; }
    void setScale(double scale);
    double scale() const { return m_scale; }
    bool isValidDrawing() const;
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    QString m_svg;
    QSizeF m_natural;
    double m_scale = 1.0;
};

class BracketFigures : public QWidget {
    Q_OBJECT
public:
    explicit BracketFigures(QWidget* parent = nullptr);

    void setDrawings(const BracketDrawings& drawings);
    SvgPicture* stage1() const { return m_stage1; }
    SvgPicture* stage2() const { return m_stage2; }
    // Opens the zoom window of a stage (1 or 2); nothing for a stage not shown.
    void zoom(int stage);
    // Null while closed.
    ModalDialog* zoomWindow() const;
    void closeZoom();

private:
    QWidget* m_stage1Box = nullptr;
    SvgPicture* m_stage1 = nullptr;
    SvgPicture* m_stage2 = nullptr;
    QLabel* m_stage1Heading = nullptr;
    QLabel* m_stage2Heading = nullptr;
    ModalDialog* m_zoom = nullptr;
    int m_zoomStage = 0;
};

} // namespace plyx::ui
