/*
 * Builds the page with the theme picker, the text size picker and a preview, and keeps it in step
 * with the settings model. A pick is written to the model through the closures given to the
 * control; the model's changed signal then leads to refresh, which rescales the labels and icons
 * in place and has both pickers refresh themselves. Refresh reaches only labels made through the
 * label set and icons gathered in the list, so a text or icon created any other way would keep its
 * first size.
 */
#include "app/Views/Settings/AppearanceSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SegmentedControls.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "app/Views/SettingsIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vanto {

namespace {

// The preview's box: hudBackground, rounded 8, a 1-point hudBorder outline.
class PreviewBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a point inwards keeps the whole 1-point outline inside the widget; on the edge
        // itself its outer half would be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, DesignTokens::hudBackground().resolved(this));
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
        painter.drawPath(shape);
    }
};

// With an owner the layout is installed on that widget. Without one it belongs to nobody until the
// caller adds it to another layout, so each such result must be added somewhere. The margins are
// zeroed because a layout installed on a widget would otherwise take the style's default ones;
// callers that want padding set it afterwards.
QVBoxLayout *column(int spacing, QWidget *owner = nullptr)
{
    auto *layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

AppearanceSettingsTab::AppearanceSettingsTab(AppSettings &settings, QWidget *parent,
                                             const DesktopPreferences *preferences)
    : SettingsTabView(parent)
    , m_settings(settings)
{
    ensureSettingsSymbols();
    // Sizes passed here are the base sizes, without the user's text size. Making the label through
    // the set records it under its key, which is how refresh and label() find it later.
    const auto text = [this](const char *key, const char *english, double size, QFont::Weight weight,
                             const DynamicColor &color) { return m_labels.make(key, english, size, weight, color); };
    const auto icon = [this](SymbolName name, bool boxed) {
        // Starts at offset 0; the refresh at the end of the constructor puts in the real one.
        auto *view = new SettingsIcon(name, 0, DesignTokens::hudSecondaryText(), boxed);
        m_icons.append(view);
        return view;
    };
    const DynamicColor &primary = DesignTokens::hudPrimaryText();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();

    QVBoxLayout *stack = column(16, this);

    auto *header = column(3);
    // These 4 points add to the stack's spacing of 16, so the first card begins 20 below the
    // subtitle.
    header->setContentsMargins(0, 0, 0, 4);
    header->addWidget(text("settings.appearance", "Appearance", 18, QFont::Bold, primary));
    SettingsLabel *subtitle = text("settings.appearance.subtitle",
                                   "Customize how Nimbra Vanto looks and feels on your desktop.", 12, QFont::Normal,
                                   secondary);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    stack->addLayout(header);

    // Theme card.
    auto *themeCard = new SettingsCard;
    auto *themeBody = new QWidget;
    auto *themeRow = new QHBoxLayout(themeBody);
    themeRow->setContentsMargins(14, 14, 14, 14);
    themeRow->setSpacing(16);
    themeRow->addWidget(icon(SymbolName("circle.lefthalf.filled"), true), 0, Qt::AlignVCenter);
    auto *themeTexts = column(2);
    themeTexts->addWidget(text("settings.appearance.theme", "Theme", 13, QFont::DemiBold, primary));
    SettingsLabel *themeDescription = text("settings.appearance.theme_desc", "Choose how the app looks on your desktop.",
                                           11, QFont::Normal, secondary);
    themeDescription->setWordWrap(true);
    themeTexts->addWidget(themeDescription);
    // The stretch hands the spare width to the texts, which pushes the picker to the right edge
    // and leaves the description room before it wraps.
    themeRow->addLayout(themeTexts, 1);
    // The control gets closures instead of the model: one reads the stored theme, one writes it,
    // and a separate one applies it to the application, since storing and applying are two calls
    // on the model.
    m_theme = new ThemeSegmentedControl(
        {[this] { return m_settings.themeAppearance(); },
         [this](const QString &value) { m_settings.setThemeAppearance(value); }},
        [this] { m_settings.applyTheme(); });
    m_theme->setPreferences(preferences);
    themeRow->addWidget(m_theme, 0, Qt::AlignVCenter);
    themeCard->addRow(themeBody);
    stack->addWidget(themeCard);

    // Text-size card.
    auto *sizeCard = new SettingsCard;
    auto *sizeBody = new QWidget;
    QVBoxLayout *sizeColumn = column(12, sizeBody);
    sizeColumn->setContentsMargins(14, 14, 14, 14);
    auto *sizeHeading = column(2);
    auto *sizeTitleRow = new QHBoxLayout;
    sizeTitleRow->setContentsMargins(0, 0, 0, 0);
    sizeTitleRow->setSpacing(6);
    sizeTitleRow->addWidget(icon(SymbolName("textformat.size"), false));
    sizeTitleRow->addWidget(text("settings.appearance.text_size", "Text Size", 13, QFont::DemiBold, primary));
    sizeTitleRow->addStretch(1);
    sizeHeading->addLayout(sizeTitleRow);
    SettingsLabel *sizeDescription = text("settings.appearance.text_size_desc",
                                          "Choose the size of text throughout the app.", 11, QFont::Normal, secondary);
    sizeDescription->setWordWrap(true);
    sizeHeading->addWidget(sizeDescription);
    sizeColumn->addLayout(sizeHeading);
    m_textSize = new TextSizeSegmentedControl({[this] { return m_settings.fontSizeScale(); },
                                               [this](const QString &value) { m_settings.setFontSizeScale(value); }});
    m_textSize->setPreferences(preferences);
    sizeColumn->addWidget(m_textSize);

    // The preview consists of ordinary labels from the same set, so it shows the chosen text size
    // without any code of its own: refresh resizes it along with the rest of the page.
    auto *preview = new PreviewBox;
    preview->setObjectName(QStringLiteral("appearancePreview"));
    QVBoxLayout *previewColumn = column(6, preview);
    previewColumn->setContentsMargins(12, 12, 12, 12);
    auto *previewHeadingRow = new QHBoxLayout;
    previewHeadingRow->setContentsMargins(0, 0, 0, 0);
    previewHeadingRow->setSpacing(6);
    previewHeadingRow->addWidget(icon(SymbolName("eye"), false));
    SettingsLabel *previewHeading =
        text("settings.appearance.preview_header", "PREVIEW", 10, QFont::Bold, secondary);
    previewHeading->setFixedSize(true);
    // The font is copied, changed and set again, as a widget's font cannot be edited in place. The
    // non-zero spacing is also the mark by which refresh recognises this heading.
    QFont tracked = previewHeading->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    previewHeading->setFont(tracked);
    previewHeadingRow->addWidget(previewHeading);
    previewHeadingRow->addStretch(1);
    previewColumn->addLayout(previewHeadingRow);
    previewColumn->addWidget(
        text("settings.appearance.preview_title", "This is how your text looks", 13.5, QFont::Medium, primary));
    previewColumn->addWidget(text("settings.appearance.preview_desc", "Secondary information appears like this.", 11.5,
                                  QFont::Normal, secondary));
    sizeColumn->addWidget(preview);
    sizeCard->addRow(sizeBody);
    stack->addWidget(sizeCard);

    connect(&m_settings, &AppSettings::changed, this, &AppearanceSettingsTab::refresh);
    // Runs once by hand, because everything above was built at offset 0 and the changed signal
    // comes only with the next change.
    refresh();
}

// Looks a text up by its localisation key, such as "settings.appearance.theme", and not by the
// words shown.
SettingsLabel *AppearanceSettingsTab::label(const QString &key) const
{
    return m_labels.find(key);
}

void AppearanceSettingsTab::refresh()
{
    const double offset = m_settings.fontScaleOffset();
    for (SettingsLabel *label : m_labels.all()) {
        // Read before the new size is applied, since the spacing is put back afterwards. The
        // preview heading has 0.5 and counts as tracked; the other labels made here have 0 and are
        // left alone. A second heading with a different spacing would come out of this loop with
        // 0.5.
        const bool tracked = label->font().letterSpacing() != 0;
        label->setFontScaleOffset(offset);
        if (tracked) {
            QFont font = label->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            label->setFont(font);
        }
    }
    for (SettingsIcon *icon : m_icons)
        icon->setFontScaleOffset(offset);
    // Done on every change of the model, including one that a picker itself has just caused, so
    // the pickers also follow values changed elsewhere.
    m_theme->refresh();
    m_textSize->refresh();
}

} // namespace vanto
