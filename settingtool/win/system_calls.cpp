#include "win/system_calls.h"

namespace qdr {

ChannelSystemCalls gChannelCalls;
DiscoverySystemCalls gDiscoveryCalls;
CatalogSystemCalls gCatalogCalls;
AuditLogSystemCalls gAuditLogCalls;

}  // namespace qdr
