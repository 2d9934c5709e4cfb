#pragma once
// The reader of layout markup: five fixed patterns cut the text into tags,
// contents and attributes (a splitter, not a grammar: segments and elements
// end at their first closing tag and do not nest).
#include <string>
#include <vector>

#include "layout/lo_elem.h"

class IRegexp;

class SLayoutParser {
public:
    // The shared patterns, compiled on first use.
    static SLayoutParser& Instance();

    // Reads the whole markup into `doc` (which the caller has reset). A
    // pattern that the regular-expression library gives up on (its
    // complexity or stack limit) leaves the document empty. Returns false then.
    bool ParseDocument(const std::string& text, SLODocument& doc);
    bool ParseSegment(const std::string& text, SLayoutSeg& seg);
    bool ParseElement(const std::string& text, SLayoutSeg& seg);

    // The pattern texts, for tests that compare the splits with another engine.
    static const char* const kElementPattern;
    static const char* const kSplitPattern;
    static const char* const kAttributePattern;
    static const char* const kTagNamePattern;
    static const char* const kSegmentPattern;

    SLayoutParser(const SLayoutParser&) = delete;
    SLayoutParser& operator=(const SLayoutParser&) = delete;

private:
    SLayoutParser();
    ~SLayoutParser();

    IRegexp* m_element;
    IRegexp* m_split;
    IRegexp* m_attribute;
    IRegexp* m_tagName;
    IRegexp* m_segment;
};

// Hands each segment's colour, size, glyph type, face and extra line height
// down to the elements that did not set their own.
void LOHandDownSegmentDefaults(SLODocument& doc);
