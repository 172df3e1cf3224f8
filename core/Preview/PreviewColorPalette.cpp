/*
 * Builds the colour palette widget: two swatches, a saturation-brightness field, hue and opacity
 * sliders, preset buttons, and a row with notation, text and an optional copy button. The controls
 * keep no colour of their own. User input goes into the shared PreviewColorPaletteState, whose
 * onChanged callback runs refresh(), and refresh() writes the state back into the controls with
 * their signals blocked and announces real changes. Alongside this the palette reports whether it
 * owns the keyboard focus, and holds a lock against window dragging while the pointer is over the
 * field.
 */
#include "core/Preview/PreviewColorPalette.h"

#include "core/Preview/PreviewFocus.h"
#include "core/Preview/WindowDragLock.h"
#include "core/Views/SymbolImage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

// The sliders' whole range stands for 0...1.
constexpr int sliderSteps = 1000;
// Marks a widget as the colour field, so that the accessibility factory, which is asked about
// arbitrary objects, can recognise it.
constexpr const char *colorFieldProperty = "vantoPaletteColorField";

// Rounds to the nearest of the 1000 steps, so 0.1234 becomes 123. The way back divides by
// sliderSteps, which makes a slider's resolution 0.001.
int sliderValue(double fraction)
{
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * sliderSteps));
}

// Works on a copy and keeps the size at 1 pixel or more, because Qt does not accept a pixel size
// of zero or less.
QFont pixelFont(QFont font, double size)
{
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

} // namespace

// --- Pieces ---------------------------------------------------------------------------------------

// The saturation-brightness field: the palette's hue from white to full colour, darkened towards
// the bottom, with a marker at the selected colour. Dragging and the arrow keys pick colours.
class PreviewColorPalette::ColorField : public QWidget {
public:
    ColorField(PreviewColorPalette &palette, PreviewColorPaletteState &state)
        : m_palette(palette)
        , m_state(state)
    {
        setFocusPolicy(Qt::StrongFocus);
        // colorFieldAccessible() looks for this property, and ColorFieldAccessible casts to
        // ColorField on the strength of it. No other widget may set it.
        setProperty(colorFieldProperty, true);
        // The panel leaves the arrow keys to the field.
        setObjectName(QLatin1String(PreviewFocus::inputIdentifier));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void adjust(bool increment) { m_state.adjustField(increment); }
    QString valueText() const { return m_state.selected().value(PreviewColorFormat::hex); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        QLinearGradient across(0, 0, width(), 0);
        across.setColorAt(0, Qt::white);
        // The hue comes from the state and not from the selected colour, because hsv() reports hue
        // 0 for every grey.
        across.setColorAt(1, PreviewColor::fromHsv(m_state.hue(), 1, 1, 1).color());
        painter.fillRect(rect(), across);
        QLinearGradient down(0, 0, 0, height());
        // Qt::transparent is black with zero alpha, so this layer only darkens. Together the two
        // gradients make x the saturation and y the falling brightness: white at the top left, the
        // pure hue at the top right, black along the bottom.
        down.setColorAt(0, Qt::transparent);
        down.setColorAt(1, Qt::black);
        painter.fillRect(rect(), down);
        const QPointF origin = PreviewColorPaletteState::markerOrigin(m_state.selected(), QSizeF(size()));
        const QRectF marker(origin, QSizeF(PreviewColorPaletteState::markerSize, PreviewColorPaletteState::markerSize));
        painter.setBrush(Qt::NoBrush);
        // A wider, half-transparent black ring lies under the white one, so the marker stays
        // visible on light colours as well as dark ones.
        painter.setPen(QPen(QColor(0, 0, 0, 128), 3));
        painter.drawEllipse(marker.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(marker.adjusted(1, 1, -1, -1));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        setFocus(Qt::MouseFocusReason);
        // The press itself already picks the colour under the pointer; a drag is not needed.
        m_state.dragField(event->position(), QSizeF(size()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A move event has no button() of its own, so the held buttons are tested instead.
        if (!(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        // While the button is held Qt keeps sending moves to this widget, also from beyond its
        // edges, so the position can be negative or larger than the size. It is passed on
        // unclipped.
        m_state.dragField(event->position(), QSizeF(size()));
        event->accept();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        using Move = PreviewColorPaletteState::Move;
        switch (event->key()) {
        case Qt::Key_Up:
            m_state.moveInField(Move::up);
            break;
        case Qt::Key_Down:
            m_state.moveInField(Move::down);
            break;
        case Qt::Key_Left:
            m_state.moveInField(Move::left);
            break;
        case Qt::Key_Right:
            m_state.moveInField(Move::right);
            break;
        default:
            // Other keys go to the base class, which leaves the event unaccepted so that it can
            // travel on to the parent.
            return QWidget::keyPressEvent(event);
        }
        event->accept();
    }

    // While the pointer is over the field a drag picks a colour instead of moving the window.
    void enterEvent(QEnterEvent *event) override
    {
        m_palette.dragLock().setLocked(true);
        QWidget::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        m_palette.dragLock().setLocked(false);
        QWidget::leaveEvent(event);
    }

private:
    PreviewColorPalette &m_palette;
    PreviewColorPaletteState &m_state;
};

namespace {

// For assistive technologies the field is one adjustable element whose value is the hex text.
class ColorFieldAccessible : public QAccessibleWidget {
public:
    explicit ColorFieldAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {
    }

    // The value is asked of the field at each call, so it follows the state without a copy here.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return field()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        // The base class's actions stay available; doAction() hands back to it whatever is not an
        // increase or a decrease.
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }

    void doAction(const QString &name) override
    {
        if (name == increaseAction() || name == decreaseAction())
            field()->adjust(name == increaseAction());
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The static cast holds because colorFieldAccessible() creates this interface only for widgets
    // with the marking property, which ColorField's constructor sets.
    PreviewColorPalette::ColorField *field() const { return static_cast<PreviewColorPalette::ColorField *>(widget()); }
};

// Asked by Qt when an object needs an accessible interface. A null answer means "not mine", and Qt
// goes on to the other factories.
QAccessibleInterface *colorFieldAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(colorFieldProperty).toBool())
        return new ColorFieldAccessible(widget);
    return nullptr;
}

} // namespace

// A slider from 0 to 1 whose bar is the hue spectrum.
class PreviewColorPalette::HueSlider : public QSlider {
public:
    HueSlider()
        : QSlider(Qt::Horizontal)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        QLinearGradient spectrum(groove.left(), 0, groove.right(), 0);
        // Between neighbouring stops, such as red at 0 and yellow at 1/6, only one component
        // changes, so a linear blend follows the true hue. The last stop is hue 1, which fromHsv()
        // wraps to red again.
        for (int k = 0; k <= 6; ++k)
            spectrum.setColorAt(k / 6.0, PreviewColor::fromHsv(k / 6.0, 1, 1, 1).color());
        QPainterPath bar;
        bar.addRoundedRect(QRectF(groove.left(), groove.center().y() - 4, groove.width(), 8), 4, 4);
        painter.fillPath(bar, spectrum);
        // The standard knob over the spectrum.
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
};

// One preset colour as a rounded chip, with a ring around it while it equals the selection. The
// button doesn't decide that itself: refresh() sets its "current" property.
class PreviewColorPalette::PresetButton : public QAbstractButton {
public:
    PresetButton(QColor color, QColor ring)
        : m_color(color)
        , m_ring(ring)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(8);
    }

    bool isCurrent() const { return property("current").toBool(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the width of the 1.5 pen, so the ring is not cut off at the widget's
        // edge.
        const QRectF face = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(face, 4, 4);
        painter.fillPath(path, m_color);
        if (isCurrent()) {
            QColor ring = m_ring;
            ring.setAlphaF(0.9f);
            painter.setPen(QPen(ring, 1.5));
            painter.drawPath(path);
        }
    }

private:
    QColor m_color;
    QColor m_ring;
};

// A colour square with a caption and the colour's hex text beside it.
class PreviewColorPalette::Swatch : public QWidget {
public:
    Swatch(const QString &caption, const PreviewColorPaletteStyle &style, const PreviewColorPaletteMetrics &metrics)
        : m_border(style.border)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // The square is painted in the first 26 points. A layout puts no spacing after a spacer,
        // so the gap before the texts is part of it.
        row->addSpacing(26 + 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *captionLabel = new QLabel(caption);
        QPalette secondary = captionLabel->palette();
        secondary.setColor(QPalette::WindowText, style.secondary);
        captionLabel->setPalette(secondary);
        m_hex = new QLabel;
        m_hex->setFont(pixelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), metrics.swatchHexFont));
        texts->addWidget(captionLabel);
        texts->addWidget(m_hex);
        row->addLayout(texts);
        // Keeps room for the painted square, which the layout does not know about, when the two
        // lines of text are lower than it.
        setMinimumHeight(26);
    }

    QLabel *hexLabel() const { return m_hex; }

    // Sets the square and the hex text together, so they cannot show different colours.
    void setColor(const PreviewColor &color)
    {
        m_color = color.color();
        m_hex->setText(color.value(PreviewColorFormat::hex));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel offset puts a 1-pixel border on whole pixels: the outline of 25 plus the
        // pen fills the 26 points exactly. In a swatch 30 high the square starts at 2.5 and is
        // centred.
        const QRectF square(0.5, (height() - 26) / 2.0 + 0.5, 25, 25);
        QPainterPath path;
        path.addRoundedRect(square, 5, 5);
        painter.fillPath(path, m_color);
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(path);
    }

private:
    QColor m_border;
    QColor m_color;
    QLabel *m_hex = nullptr;
};

// --- The palette ------------------------------------------------------------------------------------

PreviewColorPalette::PreviewColorPalette(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_state(m_options.selected, m_options.format)
    , m_metrics(PreviewColorPaletteMetrics::forScale(m_options.style.scale))
    , m_announcedColor(m_options.selected)
    , m_announcedFormat(m_options.format)
{
    // The static initialiser runs once per process, with the first palette; later palettes use the
    // same factory.
    static const bool accessibleFieldInstalled = [] {
        QAccessible::installFactory(colorFieldAccessible);
        return true;
    }();
    Q_UNUSED(accessibleFieldInstalled);

    const PreviewColorPaletteStyle &style = m_options.style;
    const PreviewColorLabels &labels = m_options.labels;
    // Set before the children are made: they inherit this font and the foreground colour below
    // unless they set their own.
    setFont(pixelFont(font(), m_metrics.bodyFont));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, style.foreground);
    setPalette(colours);

    // As wide as it is given, as tall as its rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(8);

    // Swatches.
    auto *swatches = new QHBoxLayout;
    m_originalSwatch = new Swatch(labels.original, style, m_metrics);
    // Set this once; refresh() updates only the selected swatch, so the original stays for
    // comparison.
    m_originalSwatch->setColor(m_options.original);
    m_selectedSwatch = new Swatch(labels.selected, style, m_metrics);
    m_selectedHex = m_selectedSwatch->hexLabel();
    swatches->addWidget(m_originalSwatch);
    swatches->addStretch(1);
    swatches->addWidget(m_selectedSwatch);
    column->addLayout(swatches);

    // Saturation and brightness, with the drag lock behind it.
    m_field = new ColorField(*this, m_state);
    m_field->setFixedHeight(int(std::lround(m_metrics.fieldHeight)));
    m_field->setAccessibleName(labels.field);
    // Needs the finished field. The field's enter and leave handlers reach this lock through the
    // palette, and such events cannot come before the palette is shown.
    m_dragLock = new WindowDragLock(*m_field);
    column->addWidget(m_field);

    // Hue.
    m_hueSlider = new HueSlider;
    column->addWidget(m_hueSlider);

    // Presets.
    auto *presets = new QHBoxLayout;
    presets->setSpacing(5);
    // The index is what ties things together: pressPreset(), isPresetCurrent() and the position in
    // m_presets all use it.
    for (int i = 0; i < int(PreviewColorPaletteState::presets.size()); ++i) {
        const QString hex = QString::fromLatin1(PreviewColorPaletteState::presets[size_t(i)]);
        const std::optional<PreviewColor> preset = PreviewColor::fromHex(hex);
        // A preset that cannot be read still gets a button, with an invalid colour, so the later
        // indices do not shift.
        auto *button = new PresetButton(preset ? preset->color() : QColor(), style.foreground);
        button->setAccessibleName(hex);
        connect(button, &QAbstractButton::clicked, this, [this, i] { m_state.pressPreset(i); });
        presets->addWidget(button);
        m_presets << button;
    }
    column->addLayout(presets);

    // Notation, text and copy.
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(6);
    m_formatChoice = new QComboBox;
    for (PreviewColorFormat format : PreviewColorFormats::allCases)
        m_formatChoice->addItem(PreviewColorFormats::rawValue(format));
    m_formatChoice->setFixedWidth(68);
    m_formatChoice->setAccessibleName(labels.value);
    // Connected after the entries were added: the first addItem() moves the current index from -1
    // to 0, which would otherwise set the state to hex and override the format in the options.
    connect(m_formatChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(PreviewColorFormats::allCases.size()))
            m_state.setFormat(PreviewColorFormats::allCases[size_t(index)]);
    });
    valueRow->addWidget(m_formatChoice);
    m_valueField = new QLineEdit;
    m_valueField->setPlaceholderText(labels.value);
    // The panel leaves Return and the arrow keys to the text field.
    m_valueField->setObjectName(QLatin1String(PreviewFocus::inputIdentifier));
    // textEdited comes from the user's typing only, not from setText(), so the text that refresh()
    // writes is not taken for input.
    connect(m_valueField, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.typeInput(text); });
    connect(m_valueField, &QLineEdit::returnPressed, this, [this] { m_state.commit(); });
    valueRow->addWidget(m_valueField, 1);
    // The button exists only with both a label and a callback. Without them the row ends with the
    // text field.
    if (m_options.copyLabel && m_options.onCopy) {
        auto *copy = new QToolButton;
        const int side = int(std::lround(m_metrics.copySide));
        copy->setFixedSize(side, side);
        copy->setAutoRaise(true);
        copy->setIcon(QIcon(SymbolImage::pixmap(SymbolName("doc.on.doc"), m_metrics.copySymbol, style.foreground,
                                                devicePixelRatioF())));
        const int symbol = int(std::lround(m_metrics.copySymbol));
        copy->setIconSize(QSize(symbol, symbol));
        QColor background = style.border;
        background.setAlphaF(0.5f);
        copy->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
                                .arg(background.name(QColor::HexArgb)));
        copy->setAccessibleName(*m_options.copyLabel);
        // A disabled reason takes the place of the label in the tooltip, whether or not the button
        // is enabled.
        copy->setToolTip(m_options.copyDisabledReason.value_or(*m_options.copyLabel));
        copy->setEnabled(m_options.copyEnabled);
        connect(copy, &QToolButton::clicked, this, [this] {
            if (m_options.onCopy)
                m_options.onCopy();
        });
        valueRow->addWidget(copy);
        m_copyButton = copy;
    }
    column->addLayout(valueRow);

    // Opacity.
    auto *opacityRow = new QHBoxLayout;
    opacityRow->addWidget(new QLabel(labels.opacity));
    m_opacitySlider = new QSlider(Qt::Horizontal);
    opacityRow->addWidget(m_opacitySlider, 1);
    column->addLayout(opacityRow);

    for (QSlider *slider : {m_hueSlider, m_opacitySlider}) {
        slider->setRange(0, sliderSteps);
        slider->setFixedHeight(20);
        // The panel leaves the sliders' keys to them.
        slider->setObjectName(QLatin1String(PreviewFocus::inputIdentifier));
    }
    m_hueSlider->setAccessibleName(labels.hue);
    m_opacitySlider->setAccessibleName(labels.opacity);
    // Slider steps turn into fractions here, so 250 sets a hue of 0.25, a quarter turn.
    connect(m_hueSlider, &QSlider::valueChanged, this, [this](int value) { m_state.setHue(double(value) / sliderSteps); });
    connect(m_opacitySlider, &QSlider::valueChanged, this,
            [this](int value) { m_state.setOpacity(double(value) / sliderSteps); });

    // Invalid text.
    m_invalidMessage = new QLabel(labels.invalid);
    QPalette red = m_invalidMessage->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    m_invalidMessage->setPalette(red);
    m_invalidMessage->setFont(pixelFont(font(), m_metrics.bodyFont));
    column->addWidget(m_invalidMessage);

    // Hooked up last, followed by a first refresh(): that method touches nearly all the controls,
    // so they must exist by now.
    m_state.onChanged = [this] { refresh(); };
    // This signal covers the whole application, so updateFocus() also hears of focus that moves
    // between widgets outside the palette. The connection is kept for the destructor.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { updateFocus(); });
    refresh();
}

PreviewColorPalette::~PreviewColorPalette()
{
    // The children go after this body: the focus moving away from them must not reach it.
    disconnect(m_focusConnection);
    // The callback captures this palette and must not run while it is being taken apart.
    m_state.onChanged = nullptr;
    // Destruction can come while the pointer is still over the field, so the lock is not left to a
    // leave event.
    m_dragLock->setLocked(false);
}

QWidget *PreviewColorPalette::colorField() const
{
    return m_field;
}

void PreviewColorPalette::setSelectedColor(const PreviewColor &color)
{
    m_state.setSelected(color);
}

void PreviewColorPalette::setFormat(PreviewColorFormat format)
{
    m_state.setFormat(format);
}

// Copies the state into the controls, then announces what changed. It may run at any time after
// construction and leaves the state itself alone.
void PreviewColorPalette::refresh()
{
    const PreviewColor &color = m_state.selected();
    {
        // Without the blocker setValue() would report back through setHue() and replace the exact
        // hue by the slider's rounded one: 0.1234 would become 0.123.
        const QSignalBlocker blocker(m_hueSlider);
        m_hueSlider->setValue(sliderValue(m_state.hue()));
    }
    {
        const QSignalBlocker blocker(m_opacitySlider);
        m_opacitySlider->setValue(sliderValue(color.alpha));
    }
    {
        const QSignalBlocker blocker(m_formatChoice);
        const auto &formats = PreviewColorFormats::allCases;
        // allCases lists all the formats, and the entries were added in its order, so the distance
        // from its start is the index of the entry.
        m_formatChoice->setCurrentIndex(int(std::find(formats.begin(), formats.end(), m_state.format()) - formats.begin()));
    }
    // setText() moves the cursor to the end and clears the selection and the undo history.
    // Skipping it for equal text keeps all three while the user types.
    if (m_valueField->text() != m_state.input()) {
        const QSignalBlocker blocker(m_valueField);
        m_valueField->setText(m_state.input());
    }
    m_valueField->setToolTip(color.value(m_state.format()));
    m_invalidMessage->setVisible(m_state.isInvalid());
    m_selectedSwatch->setColor(color);
    for (int i = 0; i < m_presets.size(); ++i) {
        // Changing a dynamic property does not repaint a widget, hence the update() after it.
        m_presets[i]->setProperty("current", PreviewColorPaletteState::isPresetCurrent(color, i));
        m_presets[i]->update();
    }
    m_field->update();
    m_hueSlider->update();

    // The comparison with the last announced colour keeps refreshes that change only the text or
    // the format from emitting. The new value is stored before the signal, so a slot that sets the
    // same colour again causes no second announcement.
    if (!(color == m_announcedColor)) {
        m_announcedColor = color;
        emit selectedColorChanged();
    }
    if (m_state.format() != m_announcedFormat) {
        m_announcedFormat = m_state.format();
        emit formatChanged();
    }
}

bool PreviewColorPalette::ownsFocus(const QWidget *focus) const
{
    // The sliders carry the preview input identifier instead.
    if (!focus)
        return false;
    // Focus is not null at this point, so a null m_copyButton cannot match by accident.
    if (focus == m_field || focus == m_valueField || focus == m_copyButton || focus == m_formatChoice
        || m_formatChoice->isAncestorOf(focus))
        return true;
    for (const QAbstractButton *preset : m_presets) {
        if (focus == preset)
            return true;
    }
    return false;
}

void PreviewColorPalette::updateFocus()
{
    const QWidget *focus = QApplication::focusWidget();
    // The state is told about the text field alone, while the owner hears about the palette's
    // controls as a group.
    m_state.setInputFocused(focus && focus == m_valueField);
    const bool owns = isVisible() && ownsFocus(focus);
    // Only changes are reported: moving from the colour field to a preset keeps ownership and
    // stays silent.
    if (owns != m_focusReported) {
        m_focusReported = owns;
        if (m_options.onFocusChanged)
            m_options.onFocusChanged(owns);
    }
}

void PreviewColorPalette::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on each showing, not just the first.
    m_state.appear();
}

void PreviewColorPalette::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Undoes the lock from enterEvent() even if the field is hidden under the pointer and gets no
    // leave event.
    m_dragLock->setLocked(false);
    // Resetting the flag lets updateFocus() report ownership afresh after the next showing. The
    // callback below gets false on every hide, also when it was last told false, so it has to
    // accept repeats.
    m_focusReported = false;
    if (m_options.onFocusChanged)
        m_options.onFocusChanged(false);
}

} // namespace vanto
