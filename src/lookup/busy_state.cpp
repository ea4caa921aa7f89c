/*
 * Switches the host into and out of its busy state around a lookup; going idle leaves the output
 * text untouched.
 */
#include "lookup/busy_state.h"

#include "core/app_identity.h"

namespace mirulex::lookup {

std::unique_ptr<HttpRequest> enterBusyState(LookupHost& host) {
    host.setBusyPointer(true);
    std::unique_ptr<HttpRequest> request = host.fGetXMLHTTP();
    if (!request) {
        // The busy flag is still unset here, so just the pointer needs restoring.
        host.showWarning(kNoRequestMessage);
        host.setBusyPointer(false);
        return nullptr;
    }
    host.setCaption(busyCaption());
    host.setBlnBusy(true);
    host.setOutputText(QString());
    return request;
}

void enterIdleState(LookupHost& host) {
    host.setCaption(kAppTitle);
    host.setBlnBusy(false);
    host.setBusyPointer(false);
}

}  // namespace mirulex::lookup
