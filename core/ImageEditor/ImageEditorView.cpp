/*
 * Builds the editor's window content around one session: toolbar, crop bar, canvas, eyedropper row
 * and footer. Controls call the session, or the actions handed in for copying and saving; the
 * session's change signals then lead back to refresh, which derives the widgets' state from the
 * session, the busy flag and the save flag. Zoom takes a shorter path that rewrites just the
 * percent field. Styling is applied apart from state, and a change of style must be followed by a
 * refresh because some style sheets mix both. Each refresh ends by choosing row or column layouts
 * for the width at hand.
 */
#include "core/ImageEditor/ImageEditorView.h"

#include "base/Scheduler.h"
#include "core/ImageEditor/ImageCanvasGeometry.h"
#include "core/ImageEditor/ImageEditorCanvas.h"
#include "core/ImageEditor/ImageEditorLoupe.h"
#include "core/Preview/PreviewSaveIcon.h"
#include "core/Views/ShortcutHint.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace vanto {

namespace {

// A thin separator, horizontal unless asked otherwise. The vertical one gets a fixed height, so it
// does not stretch with the row it stands in.
QFrame *divider(QWidget *parent, bool vertical = false)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    if (vertical)
        line->setFixedHeight(22);
    return line;
}

// A row of controls at its ideal width.
QWidget *group(QWidget *parent, QBoxLayout *&layout, QBoxLayout::Direction direction, int spacing)
{
    // The new layout goes back through the reference argument, for the caller to fill or, as with
    // the readout, to turn later. The host widget owns it.
    auto *host = new QWidget(parent);
    layout = new QBoxLayout(direction, host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return host;
}

QString whole(double value)
{
    // Cuts the fraction off towards zero instead of rounding: 99.9 becomes "99".
    return QString::number(qint64(std::trunc(value)));
}

QString rgba(const QColor &color)
{
    // Writes a colour in style sheet form, with 0 to 255 for the channels and a fraction from 0 to
    // 1 for alpha: opaque red gives "rgba(255, 0, 0, 1)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// Restyling repolishes the widget: only when the sheet really changes (refresh runs at every hover
// sample).
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

// Creates the widgets first and connects the session afterwards, because refresh and applyStyle
// use the widgets without checking for null. The session itself may be null: the handlers test for
// it and refresh then disables the toolbar and the copy and save buttons. The body reads m_label
// and m_actions, as the parameters they came from have been moved from.
ImageEditorView::ImageEditorView(ImageEditorSession *session, const PreviewStyle &style, Label label, bool canSave,
                                 Actions actions, Services services, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_style(style)
    , m_label(std::move(label))
    , m_canSave(canSave)
    , m_actions(std::move(actions))
    , m_scheduler(services.scheduler ? *services.scheduler : Scheduler::mainQueue())
    , m_preferences(services.preferences)
{
    // Lets the view paint its own background with the Window colour that applyStyle puts into the
    // palette.
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar: navigation tools, then editing tools, in a row when it fits.
    m_toolbarHost = new QWidget(this);
    m_toolbar = new QBoxLayout(QBoxLayout::LeftToRight, m_toolbarHost);
    m_toolbar->setContentsMargins(8, 8, 8, 8);
    m_toolbar->setSpacing(7);
    QBoxLayout *navigation = nullptr;
    m_navigationTools = group(m_toolbarHost, navigation, QBoxLayout::LeftToRight, 7);
    m_navigationTools->setObjectName(QStringLiteral("navigationTools"));
    // Zooming out divides by the factor that zooming in multiplies by, so one step each way
    // cancels: 1.0 goes to 0.8 and back to 1.0. At the ends of the session's zoom range the clamp
    // cuts a step short.
    navigation->addWidget(icon(QStringLiteral("\u2212"), QStringLiteral("zoom_out"), [this] {
        if (m_session)
            m_session->setZoom(m_session->zoom() / 1.25);
    }));
    m_percent = new QLineEdit(m_navigationTools);
    m_percent->setObjectName(QStringLiteral("zoomPercent"));
    m_percent->setFixedWidth(58);
    m_percent->setText(QStringLiteral("100"));
    m_percent->setPlaceholderText(m_label(QStringLiteral("zoom_percent")));
    setTip(m_percent, m_label(QStringLiteral("zoom_percent")));
    // An entry takes effect on Return. Until then the typed text just sits in the field, and a
    // zoom change from elsewhere overwrites it.
    connect(m_percent, &QLineEdit::returnPressed, this, &ImageEditorView::submitPercent);
    navigation->addWidget(m_percent);
    navigation->addWidget(new QLabel(QStringLiteral("%"), m_navigationTools));
    navigation->addWidget(icon(QStringLiteral("+"), QStringLiteral("zoom_in"), [this] {
        if (m_session)
            m_session->setZoom(m_session->zoom() * 1.25);
    }));
    auto *fit = textButton(m_label(QStringLiteral("fit")), QStringLiteral("fit"), [this] {
        if (m_session)
            m_session->fit();
    });
    setTip(fit, suffixed(QStringLiteral("fit"), ShortcutHint::hint(QKeySequence(Qt::CTRL | Qt::Key_0))));
    navigation->addWidget(fit);
    auto *actual = textButton(QStringLiteral("100%"), QStringLiteral("actualSize"), [this] {
        if (!m_session)
            return;
        // Fitting goes off before the zoom is set: while it is on, the canvas mirrors its fitted
        // scale into the same zoom value, which would compete with the 1.0 given here.
        m_session->setFitsWindow(false);
        m_session->setZoomDirectly(1.0);
    });
    setTip(actual, suffixed(QStringLiteral("actual_size"), ShortcutHint::hint(QKeySequence(Qt::CTRL | Qt::Key_1))));
    navigation->addWidget(actual);
    navigation->addWidget(divider(m_navigationTools, true));
    navigation->addWidget(tool(ImageEditorTool::pan, QStringLiteral("\u2725"), QStringLiteral("pan")));
    navigation->addWidget(tool(ImageEditorTool::select, QStringLiteral("\u2b1a"), QStringLiteral("select")));
    navigation->addWidget(tool(ImageEditorTool::eyedropper, QStringLiteral("\u2299"), QStringLiteral("eyedropper")));
    m_toolbar->addWidget(m_navigationTools, 0, Qt::AlignLeft);
    // Kept as a member because arrange hides it when the two groups are stacked.
    m_toolbarDivider = divider(m_toolbarHost, true);
    m_toolbar->addWidget(m_toolbarDivider);

    QBoxLayout *editing = nullptr;
    m_editingTools = group(m_toolbarHost, editing, QBoxLayout::LeftToRight, 7);
    m_editingTools->setObjectName(QStringLiteral("editingTools"));
    // Each entry pairs a button's symbol with its key and the operation it applies. The key serves
    // as the object name and as the label's key, so changing one changes both.
    const std::pair<const char *, std::pair<const char *, ImageEditOperation>> edits[] = {
        {"\u21ba", {"rotate_left", ImageEditOperation::rotateCounterclockwise()}},
        {"\u21bb", {"rotate_right", ImageEditOperation::rotateClockwise()}},
        {"\u21c6", {"flip_horizontal", ImageEditOperation::flipHorizontal()}},
        {"\u21c5", {"flip_vertical", ImageEditOperation::flipVertical()}},
    };
    // The operation is copied into the handler, since the table is a local array that is gone once
    // the constructor returns. The symbols lie outside ASCII and need decoding as UTF-8; the keys
    // are plain ASCII.
    for (const auto &[symbol, edit] : edits)
        editing->addWidget(icon(QString::fromUtf8(symbol), QString::fromLatin1(edit.first), [this, op = edit.second] {
            if (m_session)
                m_session->apply(op);
        }));
    editing->addWidget(divider(m_editingTools, true));
    m_undo = icon(QStringLiteral("\u21b6"), QStringLiteral("undo"), [this] {
        if (m_session)
            m_session->undo();
    });
    m_redo = icon(QStringLiteral("\u21b7"), QStringLiteral("redo"), [this] {
        if (m_session)
            m_session->redo();
    });
    m_reset = textButton(m_label(QStringLiteral("reset")), QStringLiteral("reset"), [this] {
        if (m_session)
            m_session->reset();
    });
    // Unlike icon, textButton attaches no tooltip, so text buttons that should have one get it
    // separately.
    setTip(m_reset, m_label(QStringLiteral("reset")));
    editing->addWidget(m_undo);
    editing->addWidget(m_redo);
    editing->addWidget(m_reset);
    m_toolbar->addWidget(m_editingTools, 0, Qt::AlignLeft);
    m_toolbar->addStretch();
    // The row's width must not hold the window wide: a narrow window stacks the groups instead.
    m_toolbarHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_toolbarHost);
    column->addWidget(divider(this));

    // Crop bar, while selecting.
    m_cropBar = new QWidget(this);
    m_cropBar->setObjectName(QStringLiteral("cropBar"));
    auto *cropColumn = new QVBoxLayout(m_cropBar);
    cropColumn->setContentsMargins(0, 0, 0, 0);
    cropColumn->setSpacing(0);
    auto *cropRowHost = new QWidget(m_cropBar);
    auto *cropRow = new QHBoxLayout(cropRowHost);
    cropRow->setContentsMargins(8, 8, 8, 8);
    auto *ratioLabel = new QLabel(m_label(QStringLiteral("ratio")), cropRowHost);
    m_ratio = new QComboBox(cropRowHost);
    m_ratio->setObjectName(QStringLiteral("ratio"));
    m_ratio->setMaximumWidth(230);
    ratioLabel->setBuddy(m_ratio);
    setTip(m_ratio, m_label(QStringLiteral("ratio")));
    const std::pair<QString, ImageCropRatio> ratios[] = {
        {m_label(QStringLiteral("free")), ImageCropRatio::free},
        {m_label(QStringLiteral("original_ratio")), ImageCropRatio::original},
        {QStringLiteral("1:1"), ImageCropRatio::square},
        {QStringLiteral("4:3"), ImageCropRatio::fourThree},
        {QStringLiteral("16:9"), ImageCropRatio::sixteenNine},
    };
    // The enum value travels as item data, so choosing and showing a ratio do not depend on the
    // order of the rows.
    for (const auto &[title, ratio] : ratios)
        m_ratio->addItem(title, int(ratio));
    // The activated signal comes from a choice by the user, not from setCurrentIndex. That keeps
    // refresh, which sets the index from the session, from writing the ratio back.
    connect(m_ratio, &QComboBox::activated, this, [this](int index) {
        if (m_session)
            m_session->setCropRatio(ImageCropRatio(m_ratio->itemData(index).toInt()));
    });
    cropRow->addWidget(ratioLabel);
    cropRow->addWidget(m_ratio);
    cropRow->addStretch();
    m_cancelSelection = textButton(m_label(QStringLiteral("cancel_selection")), QStringLiteral("cancelSelection"), [this] {
        if (m_session)
            m_session->setSelection(std::nullopt);
    });
    setTip(m_cancelSelection, suffixed(QStringLiteral("cancel_selection"), ShortcutHint::hint(QKeySequence(Qt::Key_Escape))));
    m_applyCrop = textButton(m_label(QStringLiteral("apply_crop")), QStringLiteral("applyCrop"), [this] {
        if (m_session)
            m_session->applyCrop();
    });
    setTip(m_applyCrop, m_label(QStringLiteral("apply_crop")));
    cropRow->addWidget(m_cancelSelection);
    cropRow->addWidget(m_applyCrop);
    cropColumn->addWidget(cropRowHost);
    cropColumn->addWidget(divider(m_cropBar));
    column->addWidget(m_cropBar);

    // Canvas area with its overlays.
    m_canvasArea = new QWidget(this);
    auto *layers = new QGridLayout(m_canvasArea);
    layers->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ImageEditorCanvas(session, m_scheduler, m_canvasArea);
    m_canvas->setLabel(m_label(QStringLiteral("canvas")));
    if (services.backingScale)
        m_canvas->setBackingScale(services.backingScale);
    // The canvas, the failure text and the busy indicator share one grid cell. Siblings created
    // later lie on top, so the order of creation here keeps the two overlays above the canvas.
    layers->addWidget(m_canvas, 0, 0);
    m_failure = new QLabel(m_label(QStringLiteral("load_failed")), m_canvasArea);
    m_failure->setObjectName(QStringLiteral("loadFailed"));
    m_failure->setContentsMargins(8, 8, 8, 8);
    m_failure->setAutoFillBackground(true);
    layers->addWidget(m_failure, 0, 0, Qt::AlignCenter);
    m_busyIndicator = new QWidget(m_canvasArea);
    m_busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    // Has the plain widget paint the rounded background from the sheet that applyStyle gives it.
    m_busyIndicator->setAttribute(Qt::WA_StyledBackground);
    auto *busyLayout = new QHBoxLayout(m_busyIndicator);
    busyLayout->setContentsMargins(12, 12, 12, 12);
    busyLayout->addWidget(new ActivitySpinner(m_preferences, m_busyIndicator));
    layers->addWidget(m_busyIndicator, 0, 0, Qt::AlignCenter);
    // The stretch hands the canvas the height that the bars above and below leave over.
    column->addWidget(m_canvasArea, 1);

    // Eyedropper row.
    m_eyedropperRow = new QWidget(this);
    m_eyedropperRow->setObjectName(QStringLiteral("eyedropperRow"));
    auto *eyedropperColumn = new QVBoxLayout(m_eyedropperRow);
    eyedropperColumn->setContentsMargins(0, 0, 0, 0);
    eyedropperColumn->setSpacing(0);
    eyedropperColumn->addWidget(divider(m_eyedropperRow));
    auto *statusHost = new QWidget(m_eyedropperRow);
    // Kept so that applyStyle can raise the row's minimum height with the text scale.
    m_eyedropperStatus = statusHost;
    auto *status = new QHBoxLayout(statusHost);
    status->setContentsMargins(8, 8, 8, 8);
    status->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(5);
    // The padlock is drawn: no font of a plain desktop holds the character.
    m_lockedRow = new QWidget(statusHost);
    m_lockedRow->setObjectName(QStringLiteral("lockedCaption"));
    auto *lockedRow = new QHBoxLayout(m_lockedRow);
    lockedRow->setContentsMargins(0, 0, 0, 0);
    lockedRow->setSpacing(4);
    m_lockedSymbol = new QLabel(m_lockedRow);
    m_lockedSymbol->setObjectName(QStringLiteral("lockedSymbol"));
    lockedRow->addWidget(m_lockedSymbol, 0, Qt::AlignVCenter);
    m_lockedCaption = new QLabel(m_label(QStringLiteral("selected_color")), m_lockedRow);
    lockedRow->addWidget(m_lockedCaption, 1, Qt::AlignVCenter);
    left->addWidget(m_lockedRow);
    // This group's layout is stored in a member, because arrange switches it between a row and a
    // column. The spacing of 10 here and of 7 between swatch and value are repeated in the sum
    // that arrange makes, and must change together with it.
    m_readout = group(statusHost, m_readoutLayout, QBoxLayout::LeftToRight, 10);
    m_readout->setObjectName(QStringLiteral("readout"));
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(7);
    m_swatch = new QFrame(m_readout);
    m_swatch->setObjectName(QStringLiteral("swatch"));
    m_swatch->setFixedSize(24, 24);
    m_colorValue = new QLabel(m_readout);
    m_colorValue->setObjectName(QStringLiteral("colorValue"));
    // Lets the user mark part of the value with the mouse, as an addition to the copy button.
    m_colorValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueRow->addWidget(m_swatch);
    valueRow->addWidget(m_colorValue);
    m_readoutLayout->addLayout(valueRow);
    m_coordinates = new QLabel(m_readout);
    m_coordinates->setObjectName(QStringLiteral("coordinates"));
    m_readoutLayout->addWidget(m_coordinates);
    m_readoutLayout->addStretch();
    left->addWidget(m_readout);
    m_pickHint = new QLabel(m_label(QStringLiteral("pick_pixel")), statusHost);
    m_pickHint->setWordWrap(true);
    left->addWidget(m_pickHint);
    left->addStretch();
    status->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(5);
    m_formatPicker = new QComboBox(statusHost);
    m_formatPicker->setObjectName(QStringLiteral("colorFormat"));
    m_formatPicker->setFixedWidth(140);
    m_formatPicker->addItem(QStringLiteral("HEX"), int(PreviewColorFormat::hex));
    m_formatPicker->addItem(QStringLiteral("RGB / RGBA"), int(PreviewColorFormat::rgb));
    m_formatPicker->setAccessibleName(m_label(QStringLiteral("color_format")));
    setTip(m_formatPicker, m_label(QStringLiteral("color_format")));
    connect(m_formatPicker, &QComboBox::activated, this, [this](int index) {
        // The colour format belongs to the view, not to the session, so no session signal reports
        // the change and refresh has to be called here. The same field goes to the copy action, so
        // the copied format is the one displayed.
        m_colorFormat = PreviewColorFormat(m_formatPicker->itemData(index).toInt());
        refresh();
    });
    m_copyColor = textButton(m_label(QStringLiteral("copy_color")), QStringLiteral("copyColor"), [this] {
        // The same condition that refresh uses to enable the button, plus a test for the action.
        // Repeating it here keeps the dereference of the sample below valid even if the state
        // moved on since the last refresh.
        if (!m_session || !m_session->isSampleLocked() || !m_session->sample() || !m_actions.copyColor)
            return;
        m_actions.copyColor(m_session->sample()->color, m_colorFormat,
                            [self = QPointer<ImageEditorView>(this)](bool copied) {
                                if (!self || !copied)
                                    return;
                                self->m_colorFeedback = TooltipFeedback(self->m_label(QStringLiteral("copied")), 1.2);
                                self->refresh();
                            });
    });
    right->addWidget(m_formatPicker, 0, Qt::AlignRight);
    right->addWidget(m_copyColor, 0, Qt::AlignRight);
    right->addStretch();
    status->addLayout(right);
    eyedropperColumn->addWidget(statusHost);
    column->addWidget(m_eyedropperRow);
    column->addWidget(divider(this));

    // Footer.
    auto *footerHost = new QWidget(this);
    auto *footer = new QHBoxLayout(footerHost);
    footer->setContentsMargins(10, 10, 10, 10);
    footer->setSpacing(10);
    auto *info = new QVBoxLayout;
    info->setSpacing(2);
    m_infoLine = new QLabel(footerHost);
    m_infoLine->setObjectName(QStringLiteral("infoLine"));
    m_selectionLine = new QLabel(footerHost);
    m_selectionLine->setObjectName(QStringLiteral("selectionLine"));
    for (QLabel *line : {m_infoLine, m_selectionLine}) {
        line->setWordWrap(true);
        info->addWidget(line);
    }
    // The lines take the room the buttons leave, so they wrap only when it runs out.
    footer->addLayout(info, 1);
    m_copySelection = textButton(m_label(QStringLiteral("copy_selection")), QStringLiteral("copySelection"), [this] {
        if (!m_actions.copy)
            return;
        // True asks for the selection, false in the next button for the whole image. The two
        // buttons keep their feedback in separate fields, so "copied" shows up on the one that was
        // pressed.
        m_actions.copy(true, [self = QPointer<ImageEditorView>(this)](bool copied) {
            if (!self || !copied)
                return;
            self->m_selectionFeedback = TooltipFeedback(self->m_label(QStringLiteral("copied")), 1.2);
            self->refresh();
        });
    });
    m_copyImage = textButton(m_label(QStringLiteral("copy_image")), QStringLiteral("copyImage"), [this] {
        if (!m_actions.copy)
            return;
        m_actions.copy(false, [self = QPointer<ImageEditorView>(this)](bool copied) {
            if (!self || !copied)
                return;
            self->m_imageFeedback = TooltipFeedback(self->m_label(QStringLiteral("copied")), 1.2);
            self->refresh();
        });
    });
    m_save = new QToolButton(footerHost);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setAutoRaise(true);
    auto *saveIcon = new PreviewSaveIcon(m_save);
    saveIcon->move(3, 3);
    // Six more than the icon's side, which leaves the margin of 3 that the icon was moved by on
    // all four sides.
    m_save->setFixedSize(int(PreviewSaveIcon::side) + 6, int(PreviewSaveIcon::side) + 6);
    m_save->setAccessibleName(m_label(QStringLiteral("save")));
    connect(m_save, &QToolButton::clicked, this, [this] {
        if (m_actions.save)
            m_actions.save();
    });
    footer->addWidget(m_copySelection);
    footer->addWidget(m_copyImage);
    footer->addWidget(m_save);
    column->addWidget(footerHost);

    if (session) {
        // These signals share one signature, so a single list can connect them. One edit may emit
        // several of them and run refresh several times, so refresh must stay repeatable and
        // cheap. The objectWillChange signal is left out on purpose of order: it comes before the
        // assignment, when a refresh would still read the old value.
        for (auto signal : {&ImageEditorSession::isLoadingChanged, &ImageEditorSession::failureChanged,
                            &ImageEditorSession::originalSizeChanged, &ImageEditorSession::sizeChanged,
                            &ImageEditorSession::revisionChanged, &ImageEditorSession::selectionChanged,
                            &ImageEditorSession::toolChanged, &ImageEditorSession::cropRatioChanged,
                            &ImageEditorSession::fitsWindowChanged, &ImageEditorSession::sampleChanged,
                            &ImageEditorSession::isSampleLockedChanged})
            connect(session, signal, this, &ImageEditorView::refresh);
        // Zoom can change at a fast pace while the user scales the image, and among the widgets
        // here it affects just the percent field, so it bypasses the full refresh.
        connect(session, &ImageEditorSession::zoomChanged, this, &ImageEditorView::updatePercent);
    }
    // The style comes first: refresh copies the view's font to the tool buttons and measures size
    // hints, and both depend on the font set here.
    applyStyle();
    updatePercent();
    refresh();
}

void ImageEditorView::setPreviewStyle(const PreviewStyle &style)
{
    // An equal style returns early and spares rebuilding fonts, palettes and the lock pixmap.
    if (style == m_style)
        return;
    m_style = style;
    applyStyle();
    // Needed after applyStyle, because the sheets of the tool buttons and the swatch carry style
    // colours, and because new font sizes can change which arrangement fits.
    refresh();
}

// Applies what depends on the style alone, whatever the session's state. Colours that also depend
// on state, such as the mark on the active tool, are left to refresh.
void ImageEditorView::applyStyle()
{
    const PreviewStyle &style = m_style;
    QFont base = font();
    // The scale is added to the base size, not multiplied, and the result is held at 1 or more
    // since Qt rejects point sizes of zero or below: a scale of 2 gives 14, a scale of -20 gives
    // 1.
    base.setPointSizeF(std::max(12 + style.scale, 1.0));
    setFont(base);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, style.surface);
    colours.setColor(QPalette::WindowText, style.foreground);
    setPalette(colours);
    m_busyIndicator->setStyleSheet(QStringLiteral("#busyIndicator { background: %1; border-radius: 8px; }")
                                       .arg(rgba(style.surface)));
    // Only a positive scale makes the row taller: 2 gives 70, while -3 leaves it at 64.
    m_eyedropperStatus->setMinimumHeight(int(64 + 3 * std::max(style.scale, 0.0)));
    // These labels get a palette of their own, since they would otherwise inherit the view's
    // foreground colour. Starting from the label's current palette leaves its other roles
    // unchanged.
    for (QLabel *label : {m_lockedCaption, m_coordinates, m_pickHint, m_selectionLine}) {
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, style.secondary);
        label->setPalette(secondary);
    }
    // Size, colour and pixel density are baked into the pixmap, so it has to be drawn again with
    // each new style.
    m_lockedSymbol->setPixmap(SymbolImage::pixmap(SymbolName("lock.fill"), base.pointSizeF(),
                                                  style.secondary, devicePixelRatioF()));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(std::max(12 + style.scale, 1.0));
    m_colorValue->setFont(mono);
    QFont small = base;
    small.setPointSizeF(std::max(11 + style.scale, 1.0));
    m_infoLine->setFont(small);
    m_selectionLine->setFont(small);
    // The canvas holds its own copy of the styling call; it does not take these colours from the
    // view's sheets.
    m_canvas->setPreviewStyle(style);
}

// Makes a small symbol button. The key names the object and picks the text for both the tooltip
// and the accessible name, which matters because the symbol alone says little to a screen reader.
// The button starts as a child of the view and moves to the right host when a layout there takes
// it in.
QToolButton *ImageEditorView::icon(const QString &symbol, const QString &key, std::function<void()> action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setText(symbol);
    button->setFixedSize(24, 24);
    button->setAccessibleName(m_label(key));
    setTip(button, m_label(key));
    // With the view as context object, Qt drops the connection when the view is destroyed, so the
    // handler cannot run with a dead pointer.
    connect(button, &QToolButton::clicked, this, std::move(action));
    return button;
}

QToolButton *ImageEditorView::tool(ImageEditorTool which, const QString &symbol, const QString &key)
{
    QToolButton *button = icon(symbol, key, [this, which] {
        if (!m_session)
            return;
        // The tool is set before any sampling, so the eyedropper row is already the one in force
        // when the sample arrives.
        m_session->setTool(which);
        // Just the first switch to the eyedropper goes on to sample; an existing sample is kept.
        // For an image of 1920 x 1080 the starting point is (960, 540).
        if (which != ImageEditorTool::eyedropper || m_session->sample())
            return;
        // The eyedropper starts at the image's centre (ignored while a sample is pinned).
        m_session->samplePixel(QPointF(m_session->size().width() * 0.5, m_session->size().height() * 0.5));
    });
    // Remembered with its tool so that refresh can mark the active button.
    m_tools << std::pair(which, button);
    return button;
}

// The title is text ready for display, not a label key, which lets "100%" pass through
// untranslated. The name is only the object name.
QPushButton *ImageEditorView::textButton(const QString &title, const QString &name, std::function<void()> action)
{
    auto *button = new QPushButton(title, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

// Builds a fresh attachment on each call, so refresh can call it again and again to swap the text
// or add feedback as the state changes.
void ImageEditorView::setTip(QWidget *control, const QString &text, const std::optional<TooltipFeedback> &feedback)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(text);
    attachment.feedback = feedback;
    corvoTooltip(control, attachment);
}

QString ImageEditorView::suffixed(const QString &key, const QString &suffix) const
{
    // Joins the two without a separator; any space or bracket has to come with the suffix.
    return m_label(key) + suffix;
}

// While busy, the toolbar, crop bar, eyedropper row, copy and save buttons are disabled and the
// canvas takes no mouse input. The flag is a plain switch, not a count: one call with false ends
// it, however many calls with true came before.
void ImageEditorView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// A view that may not save keeps its save button visible but disabled, and refresh gives the
// button a different tooltip.
void ImageEditorView::setCanSave(bool canSave)
{
    m_canSave = canSave;
    refresh();
}

QString ImageEditorView::percentText() const
{
    // Returns what stands in the field, which may be an entry not yet submitted and not the
    // session's zoom.
    return m_percent->text();
}

void ImageEditorView::updatePercent()
{
    if (m_session)
        m_percent->setText(ImageZoomText::display(m_session->zoom()));
}

// Text that does not parse leaves the session untouched. A parsed value goes through setZoom,
// which also ends fitting and clamps: a zoom of 50 ends up as 32.
void ImageEditorView::submitPercent()
{
    if (m_session)
        if (const auto zoom = ImageZoomText::parse(m_percent->text()))
            m_session->setZoom(*zoom);
    // Shows the zoom in force: an entry that did not parse reverts, a clamped one shows the clamp.
    updatePercent();
}

QString ImageEditorView::dimensions(const QSizeF &size)
{
    // Both sides lose their fraction through whole: 640.8 by 480.2 reads "640 × 480".
    return whole(size.width()) + QStringLiteral(" \u00d7 ") + whole(size.height());
}

QString ImageEditorView::infoLine() const
{
    return m_infoLine->text();
}

std::optional<QString> ImageEditorView::selectionLine() const
{
    // Asks for the label's own hidden flag, which refresh sets, and not whether it is on screen.
    // The answer is therefore right even before the window is shown.
    return m_selectionLine->isHidden() ? std::nullopt : std::optional(m_selectionLine->text());
}

std::optional<QString> ImageEditorView::sampleValueText() const
{
    // The readout is hidden whenever no sample is locked, and its labels then keep their old text.
    // Testing the flag keeps that stale text from being returned, here and for the coordinates
    // below.
    return m_readout->isHidden() ? std::nullopt : std::optional(m_colorValue->text());
}

std::optional<QString> ImageEditorView::sampleCoordinatesText() const
{
    return m_readout->isHidden() ? std::nullopt : std::optional(m_coordinates->text());
}

bool ImageEditorView::toolbarIsStacked() const
{
    return m_toolbar->direction() == QBoxLayout::TopToBottom;
}

bool ImageEditorView::showsLoadingSpinner() const
{
    // The indicator exists only during a load and shows its spinner after a delay, so this can be
    // false while a load has just begun.
    return m_loading && m_loading->isSpinnerShown();
}

// Compares the session's loading state with the presence of the indicator and acts when they
// differ. Repeated calls during one load keep the same indicator, so its delay is not started over
// by every refresh.
void ImageEditorView::followLoading()
{
    const bool loading = m_session && m_session->isLoading();
    if (loading && !m_loading) {
        // A new indicator for every load, so each one waits its own tenth of a second.
        m_loading = new EditorDelayedProgress(m_scheduler, m_preferences, m_canvasArea);
        // The cast relies on the constructor having given the canvas area a grid layout; another
        // layout type there would break this line.
        static_cast<QGridLayout *>(m_canvasArea->layout())->addWidget(m_loading, 0, 0, Qt::AlignCenter);
        // A child created under a parent that is already visible starts out hidden, so it is shown
        // explicitly.
        m_loading->setVisible(true);
    } else if (!loading && m_loading) {
        delete m_loading;
        // Clearing the pointer is what lets the next load create a new indicator.
        m_loading = nullptr;
    }
}

// Reads the state anew and sets the widgets from it, without relying on what changed. It can thus
// follow any signal, setter or callback in any order. Without a session the flags are false and
// the tool counts as pan.
void ImageEditorView::refresh()
{
    ImageEditorSession *s = m_session;
    const bool loading = s && s->isLoading();
    const bool failed = s && s->failure().has_value();
    const bool hasSelection = s && s->selection().has_value();
    const bool canCrop = s && s->canCrop();
    // Demands the sample as well as the lock, because the readout below dereferences the sample.
    const bool locked = s && s->isSampleLocked() && s->sample().has_value();
    const ImageEditorTool current = s ? s->tool() : ImageEditorTool::pan;

    followLoading();
    m_toolbarHost->setEnabled(s && !loading && !failed && !m_busy);
    for (const auto &[which, button] : std::as_const(m_tools)) {
        // Exactly the button of the session's current tool is active; its backing is the accent
        // colour at a fifth of full opacity, the others get a transparent one.
        const bool active = which == current;
        // The mark's colour is in the sheet too: a styled button keeps the palette it was first
        // polished with, the theme's before the last change.
        const QColor backing = active ? QColor::fromRgbF(m_style.accent.redF(), m_style.accent.greenF(),
                                                         m_style.accent.blueF(), 0.2f)
                                      : QColor(Qt::transparent);
        setSheet(button, QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 5px; }"
                                        "QToolButton:disabled { color: %3; }")
                             .arg(rgba(m_style.foreground), rgba(backing), rgba(m_style.secondary)));
        // A new sheet gives the button the application's font, and a styled button no longer
        // follows the view's: the text size is set again at each refresh.
        button->setFont(font());
        button->setCheckable(true);
        // A checkable button toggles itself when clicked, so a click on the active tool would
        // clear its mark. Setting it from the session puts the mark back.
        button->setChecked(active);
    }
    m_undo->setEnabled(s && s->canUndo());
    m_redo->setEnabled(s && s->canRedo());
    // Reset shares the condition of undo: at the start of the history there is nothing to go back
    // from.
    m_reset->setEnabled(s && s->canUndo());

    m_cropBar->setVisible(current == ImageEditorTool::select);
    m_cropBar->setEnabled(!m_busy);
    if (s)
        m_ratio->setCurrentIndex(m_ratio->findData(int(s->cropRatio())));
    // Any selection can be cancelled, but applying needs canCrop, the session's own test, so the
    // two buttons may differ.
    m_cancelSelection->setEnabled(hasSelection);
    m_applyCrop->setEnabled(canCrop);

    // Cuts off mouse input only and leaves the canvas widget enabled, so the image is not drawn as
    // disabled during an export.
    m_canvas->setAcceptsMouse(!m_busy && !loading);
    m_failure->setVisible(failed);
    m_busyIndicator->setVisible(m_busy);

    m_eyedropperRow->setVisible(current == ImageEditorTool::eyedropper);
    m_eyedropperRow->setEnabled(!m_busy);
    // The caption and the readout appear together, and the hint to pick a pixel takes their place
    // when no sample is locked.
    m_lockedRow->setVisible(locked);
    m_readout->setVisible(locked);
    m_pickHint->setVisible(!locked);
    if (locked) {
        const ImagePixelSample &sample = *s->sample();
        const PreviewColor color(sample.color.red, sample.color.green, sample.color.blue, sample.color.alpha);
        setSheet(m_swatch, QStringLiteral("#swatch { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                    .arg(rgba(color.color()), rgba(m_style.border)));
        m_colorValue->setText(color.value(m_colorFormat));
        // For a sample at column 12 and row 40 the text is "x: 12   y: 40".
        m_coordinates->setText(QStringLiteral("x: ") + whole(sample.point.x()) + QStringLiteral("   y: ")
                               + whole(sample.point.y()));
    }
    m_formatPicker->setCurrentIndex(m_formatPicker->findData(int(m_colorFormat)));
    m_copyColor->setEnabled(locked);
    setTip(m_copyColor, m_label(s && s->isSampleLocked() ? QStringLiteral("copy_color")
                                                         : QStringLiteral("select_color_first")),
           m_colorFeedback);

    // Without a session the line keeps its text, which is empty from construction on.
    if (s) {
        m_infoLine->setText(m_label(QStringLiteral("original")) + QStringLiteral(": ") + dimensions(s->originalSize())
                            + QStringLiteral("  \u2022  ") + m_label(QStringLiteral("current")) + QStringLiteral(": ")
                            + dimensions(s->size()));
    }
    // The line is hidden, not emptied, when the selection goes; selectionLine depends on that
    // flag.
    m_selectionLine->setVisible(hasSelection);
    if (hasSelection)
        m_selectionLine->setText(m_label(QStringLiteral("selection")) + QStringLiteral(": ")
                                 + dimensions(s->selection()->size()) + QStringLiteral(" px"));
    // The copy hint sits on the button that the window's copy key runs now.
    m_copySelection->setEnabled(canCrop && !m_busy);
    setTip(m_copySelection, hasSelection ? suffixed(QStringLiteral("copy_selection"), ShortcutHint::hint(QKeySequence(Qt::CTRL | Qt::Key_C)))
                                         : m_label(QStringLiteral("copy_selection")),
           m_selectionFeedback);
    m_copyImage->setEnabled(s && !loading && !failed && !m_busy);
    setTip(m_copyImage, hasSelection ? m_label(QStringLiteral("copy_image"))
                                     : suffixed(QStringLiteral("copy_image"), ShortcutHint::hint(QKeySequence(Qt::CTRL | Qt::Key_C))),
           m_imageFeedback);
    // The view's permission to save comes on top of the conditions for copying the whole image.
    m_save->setEnabled(m_canSave && s && !loading && !failed && !m_busy);
    setTip(m_save, m_canSave ? suffixed(QStringLiteral("save"), ShortcutHint::hint(QKeySequence(Qt::CTRL | Qt::Key_S)))
                             : m_label(QStringLiteral("unhide_save")));
    // Comes last, because the texts and visibilities set above feed the size hints and the room
    // that arrange measures.
    arrange();
}

// Picks row or column for the toolbar and for the colour readout. It runs after each refresh,
// resize and show, since text, font and width can all change the outcome.
void ImageEditorView::arrange()
{
    // The first arrangement whose size hint fits the width: one row, else a column. Measured from
    // the parts, so that an unchanged arrangement is not laid out again.
    const QMargins margins = m_toolbar->contentsMargins();
    // The two 7s stand for the row's spacing and are used even while the stacked layout has 8. The
    // threshold is thus the same in both states and the toolbar cannot flip back and forth at one
    // width. With groups of 400 and 250, a divider of 3 and margins of 8, the row needs 683: at
    // 683 it is a row, at 682 a column.
    const int rowWidth = margins.left() + m_navigationTools->sizeHint().width() + 7
        + m_toolbarDivider->sizeHint().width() + 7 + m_editingTools->sizeHint().width() + margins.right();
    const bool row = rowWidth <= width();
    const QBoxLayout::Direction toolbar = row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_toolbar->direction() != toolbar) {
        // A vertical line makes no sense between stacked groups, so it shows in the row alone.
        m_toolbarDivider->setVisible(row);
        m_toolbar->setSpacing(row ? 7 : 8);
        m_toolbar->setDirection(toolbar);
    }

    // Adds up value, gap of 7, swatch, gap of 10 and coordinates, as they would stand in one row.
    const int readoutRow = m_colorValue->sizeHint().width() + 7 + m_swatch->sizeHint().width() + 10
        + m_coordinates->sizeHint().width();
    // The room is the status row's width less its two margins of 8, the gap of 12 and the format
    // picker: 500 - 16 - 12 - 140 leaves 332. While the readout is hidden, the room is set equal
    // to the need, which selects the row.
    const int room = m_readout->isVisibleTo(this) ? m_readout->parentWidget()->width() - 16 - 12
                                                        - m_formatPicker->width()
                                                  : readoutRow;
    const QBoxLayout::Direction readout = readoutRow <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_readoutLayout->direction() != readout) {
        m_readoutLayout->setSpacing(readout == QBoxLayout::LeftToRight ? 10 : 3);
        m_readoutLayout->setDirection(readout);
    }
}

void ImageEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs after the base class has handled the event, when width() already gives the new size.
    arrange();
}

void ImageEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brings the percent field in line with the session each time the view appears, which also
    // discards an entry typed but not submitted.
    updatePercent();
    // Widths measured before the first show may not be final, so the arrangement is chosen again
    // here.
    arrange();
}

} // namespace vanto
