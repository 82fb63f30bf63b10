#include "Download/TransferState.h"

#include <QDebug>

#include <ostream>

const char* toString(TransferState state) {
    switch (state) {
        case TransferState::Waiting:
            return "Waiting";
        case TransferState::GettingAddress:
            return "GettingAddress";
        case TransferState::Downloading:
            return "Downloading";
        case TransferState::Paused:
            return "Paused";
        case TransferState::Failed:
            return "Failed";
        case TransferState::Finished:
            return "Finished";
        case TransferState::Cancelled:
            return "Cancelled";
        case TransferState::SizeError:
            return "SizeError";
    }
    return nullptr;
}

const char* toString(TransferFailure failure) {
    switch (failure) {
        case TransferFailure::None:
            return "None";
        case TransferFailure::NoFileName:
            return "NoFileName";
        case TransferFailure::AddressRequestFailed:
            return "AddressRequestFailed";
        case TransferFailure::NoPackageAddress:
            return "NoPackageAddress";
        case TransferFailure::WrongContentType:
            return "WrongContentType";
        case TransferFailure::UnexpectedAnswer:
            return "UnexpectedAnswer";
        case TransferFailure::ConnectionLost:
            return "ConnectionLost";
        case TransferFailure::TooSlow:
            return "TooSlow";
        case TransferFailure::ShortPackage:
            return "ShortPackage";
        case TransferFailure::SizeMismatch:
            return "SizeMismatch";
        case TransferFailure::WriteError:
            return "WriteError";
        case TransferFailure::MoveError:
            return "MoveError";
        case TransferFailure::DamagedPackage:
            return "DamagedPackage";
    }
    return nullptr;
}

namespace {

// A value no enumerator names shows as its number, so a log or a test failure still says what it was.
template <typename E>
std::ostream& print(std::ostream& os, E value) {
    if (const char* name = toString(value)) return os << name;
    return os << "unknown(" << static_cast<int>(value) << ')';
}

template <typename E>
QDebug printDebug(QDebug debug, E value) {
    const QDebugStateSaver saver(debug);
    if (const char* name = toString(value)) {
        debug.noquote().nospace() << name;
    } else {
        debug.nospace() << "unknown(" << static_cast<int>(value) << ')';
    }
    return debug;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, TransferState state) {
    return print(os, state);
}
std::ostream& operator<<(std::ostream& os, TransferFailure failure) {
    return print(os, failure);
}
QDebug operator<<(QDebug debug, TransferState state) {
    return printDebug(debug, state);
}
QDebug operator<<(QDebug debug, TransferFailure failure) {
    return printDebug(debug, failure);
}
