// What the document shows, as the table of kinds reads it.
#pragma once

#include "displays/Display.h"
#include "doc/DocShown.h"
#include "model/KindTable.h"

// The kind of the document's display and the modes of its panes.
inline ShownKinds KindsShown(const IDocShown& doc)
{
    const CDisplay* display = doc.GetCurrentDisplay();
    const ModeWords& words = doc.GetModeWords();
    return {display != nullptr ? display->GetKind() : static_cast<int>(kNoKind), words.mode,
            words.secondMode};
}

// Whether what the document shows offers what.
inline bool Offers(const IDocShown& doc, Offer what)
{
    return KindTable::Offers(KindsShown(doc), what);
}

// Whether the document's display takes the Scan-menu parameter editor.
inline bool Edits(const IDocShown& doc, KindRow::Parameters editor)
{
    return KindTable::Edits(KindsShown(doc), editor);
}

// The display is made of panes (the split display).
inline bool HasPanes(const CDisplay* display)
{
    return display != nullptr && KindTable::HasPanes(display->GetKind());
}
