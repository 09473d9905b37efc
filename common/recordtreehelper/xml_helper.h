// The XML form of record trees: an element is a node, its attributes are the node's attributes, a
// child element whose first content is text is an item (its own attributes and further content
// are not read), and any other child element is a child node.
//
// Reading goes through TinyXML (white space in element text condensed, entities decoded);
// comments, declarations, processing instructions and text directly inside a node's element are
// not read. Writing is done here: a declaration naming UTF-8, then the elements with no white
// space between them; an unnamed node is written as "__JSONROOT__". What is written is well-formed
// XML 1.0: characters XML does not allow (controls other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, a surrogate without its other half) are left out, with one log line per tree,
// and a tree with an attribute name, item key or node name that is no XML name is not written at
// all (empty text, a logged check).
//
// Written and read back, a tree keeps its names, attributes, items and children, except that an
// item with an empty value comes back as an empty child and values lose leading, trailing and
// repeated white space. No shared state: calls on different trees may run on different threads.
#pragma once

#include "recordtree/recordtree.h"

class TiXmlElement;

// Fills a tree from XML text (callers pass a fresh tree with the empty name; nothing is cleared:
// the root element's name replaces the tree's and the rest is added). S_OK, or E_FAIL with the tree
// unchanged when the text does not parse, holds no element, nests elements deeper than
// CRecordTree::kMaxConvertDepth or puts more than kMaxXmlAttributes attributes on one element.
HRESULT RecordTreeFromXml(CRecordTree& tree, LPCWSTR szXml);

// The tree as XML text, of any depth; empty text (and a logged check) for a tree with a name
// that XML cannot carry.
CString RecordTreeToXml(const CRecordTree& tree);

// One step of the reader: the element's name, attributes, items and child nodes into node.
void WalkXmlElement(const TiXmlElement* pElement, CRecordTree& node);

// "&", "<" and ">" as entities, and with bEscapeQuotes (attribute values) the double quote too,
// and tab, line feed and carriage return as character references; apostrophes stay. Characters
// XML does not allow are left out; pnDropped (optional) receives how many.
CString XmlEscape(const CString& text, bool bEscapeQuotes, int* pnDropped = nullptr);

// What the reader measures before TinyXML parses: TinyXML recurses once per nesting level with
// no limit of its own, and checks every attribute of an element against all the ones before it.
struct XmlShape {
    int nDepth;            // the deepest element (the root element is 1)
    int nMostAttributes;   // the most attributes on one element
};
// The elements with more attributes are refused: TinyXML's time grows with the square of the count.
constexpr int kMaxXmlAttributes = 1000;

// The shape of the UTF-8 text as TinyXML will parse it, measured without recursion by following
// TinyXML's own grammar (comments, CDATA, declarations, other "<!" and "<?" tags, quoted
// attribute values, end tags), up to where TinyXML would stop. Stops at the first element deeper
// than nDepthLimit (nDepth is then nDepthLimit + 1).
XmlShape MeasureXml(const char* pszUtf8, int nDepthLimit);
