#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <vector>

// An element of an XmlDocument. It does not own its node and is valid while the document lives.
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(xmlNodePtr node) : node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    // Local name of the element; null for a null node.
    QString name() const;
    // Text content of the element and everything below it.
    QString text() const;
    // Child elements with the given local name, in document order.
    std::vector<XmlNode> childElements(const QString& name) const;
    // Text of the first child element with the given local name; a null QString when there is none (an
    // element that is present but empty gives the empty text).
    QString childText(const QString& name) const;

    xmlNodePtr raw() const { return node_; }

private:
    xmlNodePtr node_ = nullptr;
};

// A parsed XML document (libxml2), owned and freed by this object. Move-only.
//
// Parsing never fetches anything from the network, and a document with a document type (and so any entity
// declaration) is refused: a reply can neither make the client read files or hosts it did not ask for nor
// expand into more memory than a small multiple of its size. libxml2 never writes to the console.
class XmlDocument {
public:
    XmlDocument() = default;
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses bytes; a null document when they are not well-formed XML or carry a document type.
    static XmlDocument fromData(const QByteArray& bytes);

    bool isNull() const { return doc_ == nullptr; }
    XmlNode rootElement() const;
    // The elements an XPath selects, evaluated from the root element, in document order. Other kinds of
    // node, an expression that selects no node set, a malformed expression and a null document give none.
    std::vector<XmlNode> selectNodes(const QString& xPath) const;

    xmlDocPtr raw() const { return doc_; }

private:
    explicit XmlDocument(xmlDocPtr doc) : doc_(doc) {}
    xmlDocPtr doc_ = nullptr;
};
