#include "Model/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <limits>
#include <mutex>
#include <utility>

namespace {

// Replies come from outside: keep libxml2's complaints off the console.
void ignoreStructuredError(void*, xmlErrorPtr) {}
void ignoreGenericError(void*, const char*, ...) {}

// libxml2 keeps its error handlers per thread: new threads take the defaults set here, and the calling
// thread gets them on every use, since it may have started before the first document was read.
void initLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlThrDefSetGenericErrorFunc(nullptr, ignoreGenericError);
        xmlThrDefSetStructuredErrorFunc(nullptr, ignoreStructuredError);
    });
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    xmlSetStructuredErrorFunc(nullptr, ignoreStructuredError);
}

QString fromXmlChar(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

bool hasName(xmlNodePtr node, const QByteArray& name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name.constData()));
}

}  // namespace

QString XmlNode::name() const {
    return node_ ? fromXmlChar(node_->name) : QString();
}

QString XmlNode::text() const {
    if (!node_) return QString();
    xmlChar* content = xmlNodeGetContent(node_);
    // An element without text has no content at all; it still reads as the empty text.
    QString result = content ? fromXmlChar(content) : QStringLiteral("");
    if (content) xmlFree(content);
    return result;
}

std::vector<XmlNode> XmlNode::childElements(const QString& name) const {
    std::vector<XmlNode> found;
    if (!node_) return found;
    const QByteArray wanted = name.toUtf8();
    for (xmlNodePtr child = node_->children; child; child = child->next) {
        if (hasName(child, wanted)) found.emplace_back(child);
    }
    return found;
}

QString XmlNode::childText(const QString& name) const {
    if (!node_) return QString();
    const QByteArray wanted = name.toUtf8();
    for (xmlNodePtr child = node_->children; child; child = child->next) {
        if (hasName(child, wanted)) return XmlNode(child).text();
    }
    return QString();
}

XmlDocument::~XmlDocument() {
    if (doc_) xmlFreeDoc(doc_);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(std::exchange(other.doc_, nullptr)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
    if (this != &other) {
        if (doc_) xmlFreeDoc(doc_);
        doc_ = std::exchange(other.doc_, nullptr);
    }
    return *this;
}

XmlDocument XmlDocument::fromData(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max()) return XmlDocument();
    initLibxml();
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc =
        xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    // No reply needs a document type. Refusing it keeps entity declarations out: the parser leaves entity
    // references unexpanded, and reading a node's text would expand them without any limit.
    if (doc && (!xmlDocGetRootElement(doc) || doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return XmlDocument(doc);
}

XmlNode XmlDocument::rootElement() const {
    return XmlNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr);
}

std::vector<XmlNode> XmlDocument::selectNodes(const QString& xPath) const {
    std::vector<XmlNode> found;
    const xmlNodePtr root = doc_ ? xmlDocGetRootElement(doc_) : nullptr;
    if (!root || xPath.isEmpty()) return found;
    initLibxml();
    xmlXPathContextPtr context = xmlXPathNewContext(doc_);
    if (!context) return found;
    context->node = root;
    context->error = ignoreStructuredError;
    const QByteArray expression = xPath.toUtf8();
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context);
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSetPtr nodes = result->nodesetval;
        for (int i = 0; i < nodes->nodeNr; ++i) {
            xmlNodePtr node = nodes->nodeTab[i];
            if (node && node->type == XML_ELEMENT_NODE) found.emplace_back(node);
        }
    }
    if (result) xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return found;
}
