#pragma once

class SItem;
class IWorldPreviewItemsPort;

// The item module re-creates its global item representation (the preview
// mesh of the item's model resource) for an item, or clears it for null.
// SItem::ReqSetModel asks through this hook, which the item module installs;
// without it the request is reported absent once and the scripts are told
// as usual.
using SItemModelHook = void (*)(SItem* item);
void SSetItemModelHook(SItemModelHook hook);
SItemModelHook SGetItemModelHook();

// The items as the world objects' attribute previews put them on
// (SSetPreviewItemsPort): an item adds what SItem::ApplyToNpc adds.
IWorldPreviewItemsPort* SItemPreviewItemsPort();
