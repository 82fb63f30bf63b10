#pragma once

#include <iosfwd>

class QDebug;

// States of a package transfer (TDownloadQueueItem::status) as passed to TDownloadItem::setDownloadState.
// SizeError is passed only, never held: the transfer received more bytes than announced.
enum class TransferState : int {
    Waiting = 0,
    GettingAddress = 1,
    Downloading = 2,
    Paused = 3,
    Failed = 4,
    Finished = 5,
    Cancelled = 6,
    SizeError = 7,
};

// Why a transfer's attempt failed (or, once it has given up, why it did).
enum class TransferFailure : int {
    None = 0,
    // The record names no package file that stays inside its folder.
    NoFileName,
    // The package-address request could not be made or failed.
    AddressRequestFailed,
    // The package-address reply held no web address.
    NoPackageAddress,
    // The answer was not a package (its content type), so the address was dropped.
    WrongContentType,
    // The answer did not continue the partial file (an unexpected status or range).
    UnexpectedAnswer,
    // The connection broke off or could not be made.
    ConnectionLost,
    // Too few bytes arrived in the slow-transfer window.
    TooSlow,
    // The connection ended before the announced length arrived.
    ShortPackage,
    // More bytes than announced arrived, or no length was announced.
    SizeMismatch,
    // The partial file could not be opened or written.
    WriteError,
    // The finished package could not be moved into the documents folder.
    MoveError,
    // A package resumed without a validator failed its check (its zip directory or an entry's checksum)
    // twice: what arrived is not one package.
    DamagedPackage,
};

// The enumerator's name; null for a value none names.
const char* toString(TransferState state);
const char* toString(TransferFailure failure);
std::ostream& operator<<(std::ostream& os, TransferState state);
std::ostream& operator<<(std::ostream& os, TransferFailure failure);
QDebug operator<<(QDebug debug, TransferState state);
QDebug operator<<(QDebug debug, TransferFailure failure);
