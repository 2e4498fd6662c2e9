#pragma once

// Controls the pages of the channel dialog build alike.

#include "platform/WindowKit.h"
#include "setup/CheckListBox.h"

#include <QFrame>
#include <QPushButton>
#include <QStyle>

namespace chadd {

inline QPushButton* button(const char* name, const QString& caption) {
    return named<QPushButton>(name, caption);
}

inline QFrame* panel(const char* name) {
    auto* p = named<QFrame>(name);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

// Tall enough for a 16-channel board in one column, with room for the sideways scroll bar.
inline TCheckListBox* newChannelList(const char* name) {
    auto* list = named<TCheckListBox>(name);
    list->setMinimumSize(460, 16 * list->rowHeight() + 2 * list->frameWidth() +
                                  list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return list;
}

inline QString channelText(int n) {
    return QStringLiteral("[CH #%1]").arg(n);
}

} // namespace chadd
