#pragma once

// The C interface between the client and the installation and home-screen services, which are loaded at
// run time and reached by function name. Plain C, so the services can be built apart from the client.
//
// Conventions:
// - Texts are UTF-8, NUL-terminated.
// - Option dictionaries are property-list bytes (XML or binary) of a dictionary; NULL and 0 stand for
//   the empty dictionary.
// - YqServiceBytes handed out by a service are allocated with malloc(); the caller releases them with
//   free(). {NULL, 0} stands for "nothing" (no answer, no such app).
// - Every function may be called from any thread.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct YqServiceBytes {
    unsigned char* data;
    size_t length;
} YqServiceBytes;

// Results of the installation service: 0 for success, a positive code for the reason of a failure.
enum YqInstallationResult {
    YqInstallationOk = 0,
    YqInstallationErrorArgument = 1,      // missing path or identifier, unreadable options
    YqInstallationErrorPackage = 2,       // not a readable zip, no Payload/<Name>.app, an unsafe entry
    YqInstallationErrorInfoPlist = 3,     // the bundle's Info.plist is missing or names no identifier
    YqInstallationErrorNotInstalled = 4,  // no installed app with that identifier
    YqInstallationErrorIo = 5,            // the device tree could not be written
    YqInstallationErrorInjected = 6,      // a failure asked for by a test
};

// Progress of an installation or uninstallation: binary property-list bytes of a dictionary with
// "Status" (text) and "PercentComplete" (integer), valid during the call only.
typedef void (*YqInstallationStatusCallback)(const unsigned char* status, size_t statusLength, void* context);

// "MobileInstallationInstall": installs the app of the package at packagePath (a zip with
// Payload/<Name>.app). The package file is read, never moved or removed. Returns when done.
typedef int (*YqMobileInstallationInstallFn)(const char* packagePath, const unsigned char* options,
                                             size_t optionsLength, YqInstallationStatusCallback callback,
                                             void* context);
// "MobileInstallationUninstall": removes the app and its data folder. Returns when done.
typedef int (*YqMobileInstallationUninstallFn)(const char* bundleIdentifier, const unsigned char* options,
                                               size_t optionsLength, YqInstallationStatusCallback callback,
                                               void* context);
// "MobileInstallationLookup": options "ApplicationType" ("User", "System" or "Any") and optionally
// "BundleIDs" (array of texts). Answers property-list bytes (binary or XML) of an array of the apps'
// information dictionaries (each its Info.plist, with "CFBundleIdentifier", plus "Path", the bundle's
// path, and "Container", its data folder), ordered by bundle identifier; {NULL, 0} on failure. An array
// rather than a dictionary keyed by identifier, so a reader can take one app at a time and never searches
// a growing dictionary. reserved must be NULL.
typedef YqServiceBytes (*YqMobileInstallationLookupFn)(const unsigned char* options, size_t optionsLength,
                                                       void* reserved);
// "MobileInstallationArchive".
typedef int (*YqMobileInstallationArchiveFn)(const char* bundleIdentifier, const unsigned char* options,
                                             size_t optionsLength);

// "SBSCopyLocalizedApplicationNameForDisplayIdentifier": the name the home screen shows (UTF-8, no NUL).
typedef YqServiceBytes (*YqSBSCopyLocalizedApplicationNameFn)(const char* bundleIdentifier);
// "SBSCopyIconImagePNGDataForDisplayIdentifier": the home screen's icon as PNG bytes.
typedef YqServiceBytes (*YqSBSCopyIconImagePNGDataFn)(const char* bundleIdentifier);

// Our stand-in keeps its device tree in a folder the client names: "YqDeviceSetRoot" sets it (the
// client's sandbox home + "/device"). A service without this entry point keeps its own.
typedef void (*YqDeviceSetRootFn)(const char* path);

// Controls of the stand-in for tests and benchmarks. Function keys: "install", "uninstall", "lookup",
// "scan" (a lookup of every app, also entered as "lookup"), "archive", "name", "icon".
// "YqStandinSetFailure": with a non-zero code, later calls of that function fail (install, uninstall
// and archive answer the code, the others answer nothing); 0 clears it.
typedef void (*YqStandinSetFailureFn)(const char* function, int code);
// "YqStandinHold": while held, calls of that function wait on entry (after being counted) until released.
typedef void (*YqStandinHoldFn)(const char* function, int hold);
// "YqStandinCallCount": calls of that function since the last reset.
typedef long (*YqStandinCallCountFn)(const char* function);
// "YqStandinReset": clears failures, holds and counts.
typedef void (*YqStandinResetFn)(void);

#ifdef __cplusplus
}
#endif
