#pragma once

#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::plist {

// Limits a document must keep before it reaches libplist: the library's binary reader recurses once per
// level and copies a shared object once per reference, asserts on a key holding U+0000, and frees its
// trees recursively.
inline constexpr int kMaxNestingDepth = 128;
inline constexpr std::uint64_t kMaxExpandedNodes = 1u << 20;

// True when the bytes are safe to hand to the library: nesting within kMaxNestingDepth, no cycle, at
// most kMaxExpandedNodes nodes once shared references are expanded, and no dictionary key (or, in XML,
// any text) holding U+0000. Walks the document without recursion; bytes that are not a well-formed
// document of the detected format are refused here or by the library afterwards.
bool binaryIsSafe(const QByteArray& data);
bool xmlIsSafe(const QByteArray& data);

// Reads binary bytes that binaryIsSafe accepted straight into the QVariant forms of PropertyList.h, without
// the library's node tree; absent when they are not a well-formed document. Each text object is decoded
// once and shared by every reference to it (a lookup answer names the same keys thousands of times).
std::optional<QVariant> readBinary(const QByteArray& data);
// The same for a document whose top object is an array, one item at a time: each is handed to item and
// released before the next is read. False when the bytes are not such a document (after handing over the
// items read before the fault).
bool readBinaryArray(const QByteArray& data, const std::function<void(const QVariant&)>& item);

}  // namespace platform::plist
