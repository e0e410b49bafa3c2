#pragma once

#include <QString>
#include <QStringList>

// The two outside services of the Drive backups: Google's OAuth 2.0 for installed applications
// (with PKCE) and the Drive v3 API. Every address and the OAuth client are values of the build
// (app/CMakeLists.txt, named in the README); tests point them at a loopback fake.

struct GoogleEndpoints {
    QString authorization;  // the consent page
    QString token;          // code exchange and refresh
    QString revocation;
    QString driveApi;     // ends with "/": "about", "files", "files/<id>" are joined to it
    QString driveUpload;  // ends with "/": "files", "files/<id>"
    bool operator==(const GoogleEndpoints&) const = default;
};

// The installed-application client of the build. Its secret is not confidential in an
// installed program (the security of the sign-in rests on PKCE and the state check), but it is
// still never written to a log or the screen.
struct GoogleClient {
    QString id;
    QString secret;
};

// The addresses in use: the build's, unless a test has set others.
GoogleEndpoints googleEndpoints();
void setGoogleEndpoints(const GoogleEndpoints& endpoints);
// The client in use: the build's (empty by default), unless a test has set another.
GoogleClient googleClient();
void setGoogleClient(const GoogleClient& client);
// Back to the build's values.
void resetGoogleServices();

// False when the build has no OAuth client: Drive cannot be linked in this build.
bool isDriveSetUpInThisBuild();
// What the Drive section says then.
QString driveNotSetUpSentence();

// Google's "drive.file" scope: only the Drive items the program made itself.
QStringList googleScopes();
