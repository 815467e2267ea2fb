#include "controls/GroupCaption.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace {

// The size a caption's lines take, plain or bold, whichever is larger.
QSize CaptionSize(const QFont &font, const QString &text)
{
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(font).size(0, text).expandedTo(QFontMetrics(bold).size(0, text));
}

// The height that a caption's lines after the first add.
int ExtraLinesHeight(const QFont &font, const QString &text)
{
    if (!text.contains(u'\n'))
        return 0;
    return CaptionSize(font, text).height() - CaptionSize(font, text.section(u'\n', 0, 0)).height();
}

class CaptionRoomStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !group || !widget)
            return rect;
        const int extra = ExtraLinesHeight(widget->font(), group->text);
        switch (part) {
        case SC_GroupBoxLabel: {
            // The style measures the lines of a caption as one.
            const int need = CaptionSize(widget->font(), group->text).width() + 2;
            if (rect.width() < need || extra > 0)
                rect.setWidth(std::min(need, option->rect.right() - rect.left() + 1));
            rect.setHeight(rect.height() + extra);
            break;
        }
        case SC_GroupBoxFrame:
        case SC_GroupBoxContents:
            // The frame and the contents start below the caption's further lines.
            rect.setTop(rect.top() + extra);
            break;
        default:
            break;
        }
        return rect;
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (type != CT_GroupBox || !group || !widget || !group->text.contains(u'\n'))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // The group measures its caption as one line; a caption of several is as wide as its widest.
        const QFontMetrics metrics(widget->font());
        const int width = CaptionSize(widget->font(), group->text).width() + metrics.horizontalAdvance(u' ');
        return QProxyStyle::sizeFromContents(type, option, QSize(width, size.height()), widget);
    }
};

} // namespace

void KeepCaptionInFull(QGroupBox *group)
{
    auto *style = new CaptionRoomStyle;
    style->setParent(group);
    group->setStyle(style);
}
