#include "win/system_calls.h"

namespace qdr {

ChannelSystemCalls gChannelCalls;
DiscoverySystemCalls gDiscoveryCalls;
AuditLogSystemCalls gAuditLogCalls;

}  // namespace qdr
