#pragma once
// The layout engine as the UI's rich text: each window's rich-text object is
// a layout object whose renderer asks the UI's text painter for every width,
// height and drawing.
#include "platform/ui/ui_rich_text.h"

// The factory the application hands the UI manager; one for the process.
IUiRichTextFactory* SGetLayoutRichTextFactory();
