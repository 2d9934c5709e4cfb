#pragma once

class SItem;

// The item module re-creates its global item representation (the preview
// mesh of the item's model resource) for an item, or clears it for null.
// SItem::ReqSetModel asks through this hook, which the item module installs;
// without it the request is reported absent once and the scripts are told
// as usual.
using SItemModelHook = void (*)(SItem* item);
void SSetItemModelHook(SItemModelHook hook);
