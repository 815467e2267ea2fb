#include "controls/GroupCaption.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace {

class CaptionRoomStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || part != SC_GroupBoxLabel || !group || !widget)
            return rect;
        QFont bold = widget->font();
        bold.setBold(true);
        const int need = std::max(QFontMetrics(widget->font()).horizontalAdvance(group->text),
                                  QFontMetrics(bold).horizontalAdvance(group->text)) + 2;
        if (rect.width() < need)
            rect.setWidth(std::min(need, option->rect.right() - rect.left() + 1));
        return rect;
    }
};

} // namespace

void KeepCaptionInFull(QGroupBox *group)
{
    auto *style = new CaptionRoomStyle;
    style->setParent(group);
    group->setStyle(style);
}
