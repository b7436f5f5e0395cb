// IDocPageWords: the document's stored words its graph and head commands edit: the page words (the
// printing options) and the tail words (the tuning mass, the data cursor's line). CKelDoc
// implements it.
#pragma once

#include "doc/DocWords.h"

class IDocPageWords
{
public:
    virtual ~IDocPageWords() = default;

    virtual const PageWords& GetPageWords() const = 0;
    virtual void SetPageWords(const PageWords& words) = 0;
    virtual const TailWords& GetTailWords() const = 0;
    virtual void SetTailWords(const TailWords& words) = 0;
};
