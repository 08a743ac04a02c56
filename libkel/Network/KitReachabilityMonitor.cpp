/*
 * Keeps reachability flags for watched address literals and host names by asking the kernel's
 * routing netlink for the route to each address. Opening installs a notification socket and a main
 * run-loop source that calls Poll. Poll drains route, link and address messages, restarts name
 * lookups and takes worker-thread answers from the shared Inbox. Once a burst has settled,
 * Recompute refreshes every target and calls the callbacks of those whose flags changed. Ids only
 * increase, so a late answer for a removed target finds nothing, and removing the last target
 * closes the socket and source.
 */
#include "Network/KitReachabilityMonitor.h"

#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Kel {

namespace {

const double kSettle = 0.03; // seconds a burst of route messages may take

// Looks the interface up by index and reads its flags with SIOCGIFFLAGS on a throwaway datagram
// socket. Returns false when the index has no name, the socket fails or the interface is down.
// wwan is set from the "ww" name prefix as soon as the name is known, e.g. true for wwan0 and
// false for eth0.
bool InterfaceUp(int index, bool& wwan)
{
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname((unsigned)index, name))
    {
        return false;
    }
    wwan = 0 == strncmp(name, "ww", 2);
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
    {
        return false;
    }
    ifreq request = {};
    memcpy(request.ifr_name, name, IF_NAMESIZE);
    const bool up = 0 == ioctl(s, SIOCGIFFLAGS, &request) && (request.ifr_flags & IFF_UP);
    close(s);
    return up;
}

// Sends one route request and reads every answer; f sees each message.
bool Ask(const void* request, size_t length, const std::function<void(const nlmsghdr*)>& f)
{
    const int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0)
    {
        return false;
    }
    timeval tv = { 1, 0 }; // the kernel answers at once; this only guards
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    // A zeroed sockaddr_nl addresses the kernel. The loop ends on NLMSG_DONE, on an error message
    // (error 0 is a plain acknowledgement and counts as success), or on a reply without
    // NLM_F_MULTI. A receive error or the timeout ends it with false.
    bool ok = length == (size_t)sendto(s, request, length, 0, (sockaddr*)&kernel, sizeof kernel);
    bool done = false;
    char buffer[16384];
    while (ok && !done)
    {
        ssize_t got = recv(s, buffer, sizeof buffer, 0);
        if (got <= 0)
        {
            ok = false;
            break;
        }
        int n = (int)got;
        for (nlmsghdr* h = (nlmsghdr*)buffer; NLMSG_OK(h, n); h = NLMSG_NEXT(h, n))
        {
            if (NLMSG_DONE == h->nlmsg_type)
            {
                done = true;
                break;
            }
            if (NLMSG_ERROR == h->nlmsg_type)
            {
                const nlmsgerr* e = (const nlmsgerr*)NLMSG_DATA(h);
                ok = 0 == e->error;
                done = true;
                break;
            }
            f(h);
            if (!(h->nlmsg_flags & NLM_F_MULTI))
            {
                done = true;
            }
        }
    }
    close(s);
    return ok;
}

} // namespace

// One watched target, owned by fTargets. For a literal, addresses holds the single parsed address;
// for a name it starts empty and is replaced by each accepted lookup answer, so its flags stay 0
// until then.
struct KitReachabilityMonitor::Target
{
    TargetId id = 0;
    std::string text;
    bool isName = false;
    std::vector<sockaddr_storage> addresses;
    uint32_t flags = 0;
    std::function<void()> changed;
    uint64_t lookups = 0; // the latest lookup's number: older answers are dropped
};

// Shared by the main thread and lookup threads through a shared_ptr, so a detached worker always
// has somewhere to post; answers is touched only under lock.
struct KitReachabilityMonitor::Inbox
{
    struct Answer
    {
        TargetId id;
        uint64_t lookup;
        std::vector<sockaddr_storage> addresses;
    };
    std::mutex lock;
    std::vector<Answer> answers;
};

KitReachabilityMonitor& KitReachabilityMonitor::Main()
{
    static KitReachabilityMonitor* sMain = new KitReachabilityMonitor();
    return *sMain;
}

KitReachabilityMonitor::KitReachabilityMonitor()
:   fSocket(-1),
    fSource(0),
    fNextId(1),
    fInbox(std::make_shared<Inbox>()),
    fChangedAt(-1.0)
{
}

KitReachabilityMonitor::~KitReachabilityMonitor()
{
    Close();
}

// Unreachable always gives 0, and a local-WiFi target needs kIsDirect. Otherwise WWAN gives 1, and
// then the bits left beyond reachable, local, direct and WWAN decide. None left, as for
// kReachable|kIsDirect (0x20002), gives 2; exactly transient plus connection-required (5) gives 0;
// any other set holding either of those gives 2; the rest, e.g. only kConnectionOnTraffic, give 0.
int KitReachabilityMonitor::NetworkStatusForFlags(uint32_t flags, bool localWiFi)
{
    if (!(flags & kReachable))
    {
        return 0;
    }
    if (localWiFi)
    {
        return (flags & kIsDirect) ? 2 : 0;
    }
    if (flags & kIsWWAN)
    {
        return 1;
    }
    const uint32_t rest = flags & ~(uint32_t)(kReachable | kIsLocalAddress | kIsDirect | kIsWWAN);
    if ((kTransientConnection | kConnectionRequired) == rest)
    {
        return 0;
    }
    if ((rest & kTransientConnection) || 0 == rest || (rest & kConnectionRequired))
    {
        return 2;
    }
    return 0;
}

std::string KitReachabilityMonitor::AddressKey(uint32_t address)
{
    const unsigned char* b = (const unsigned char*)&address;
    char text[16];
    snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

// Asks for the single route the kernel would use to this exact address, with a prefix of 32 or 128
// bits. A local route gives reachable, local and direct. A unicast route out an up interface gives
// reachable, plus direct when there is no gateway or via, plus WWAN for a ww interface: e.g.
// 0x20002 on-link over eth0, or 0x40002 via a gateway on wwan0. Other families, other route types,
// a down interface and a failed request all give 0.
uint32_t KitReachabilityMonitor::FlagsForAddress(const sockaddr* address)
{
    struct
    {
        nlmsghdr h;
        rtmsg r;
        char attributes[64];
    } request = {};
    const int family = address->sa_family;
    const void* bytes;
    size_t size;
    if (AF_INET == family)
    {
        bytes = &((const sockaddr_in*)address)->sin_addr;
        size = 4;
    }
    else if (AF_INET6 == family)
    {
        bytes = &((const sockaddr_in6*)address)->sin6_addr;
        size = 16;
    }
    else
    {
        return 0;
    }
    request.h.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.h.nlmsg_type = RTM_GETROUTE;
    request.h.nlmsg_flags = NLM_F_REQUEST;
    request.r.rtm_family = (unsigned char)family;
    request.r.rtm_dst_len = (unsigned char)(size * 8);
    rtattr* a = (rtattr*)((char*)&request + NLMSG_ALIGN(request.h.nlmsg_len));
    a->rta_type = RTA_DST;
    a->rta_len = (unsigned short)RTA_LENGTH(size);
    memcpy(RTA_DATA(a), bytes, size);
    request.h.nlmsg_len = NLMSG_ALIGN(request.h.nlmsg_len) + RTA_ALIGN(a->rta_len);

    uint32_t flags = 0;
    Ask(&request, request.h.nlmsg_len, [&flags](const nlmsghdr* h) {
        if (RTM_NEWROUTE != h->nlmsg_type)
        {
            return;
        }
        const rtmsg* r = (const rtmsg*)NLMSG_DATA(h);
        int oif = 0;
        bool gateway = false;
        int length = (int)RTM_PAYLOAD(h);
        for (const rtattr* at = RTM_RTA(r); RTA_OK(at, length); at = RTA_NEXT(at, length))
        {
            if (RTA_OIF == at->rta_type)
            {
                oif = *(const int*)RTA_DATA(at);
            }
            else if (RTA_GATEWAY == at->rta_type || RTA_VIA == at->rta_type)
            {
                gateway = true;
            }
        }
        bool wwan = false;
        if (RTN_LOCAL == r->rtm_type)
        {
            if (0 == oif || InterfaceUp(oif, wwan))
            {
                flags = kReachable | kIsLocalAddress | kIsDirect;
            }
        }
        else if (RTN_UNICAST == r->rtm_type && oif > 0 && InterfaceUp(oif, wwan))
        {
            flags = kReachable | (gateway ? 0u : (uint32_t)kIsDirect) | (wwan ? (uint32_t)kIsWWAN : 0u);
        }
    });
    return flags;
}

// Dumps the IPv4 and then the IPv6 routing tables, looking for a main-table unicast route with
// prefix length 0 out an up interface. mobile comes from the first such route found, so an IPv4
// default via eth0 plus an IPv6 one via wwan0 gives true with mobile false.
bool KitReachabilityMonitor::HasDefaultRoute(bool& mobile)
{
    mobile = false;
    bool found = false;
    for (int family : { AF_INET, AF_INET6 })
    {
        struct
        {
            nlmsghdr h;
            rtmsg r;
        } request = {};
        request.h.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
        request.h.nlmsg_type = RTM_GETROUTE;
        request.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.r.rtm_family = (unsigned char)family;
        Ask(&request, request.h.nlmsg_len, [&](const nlmsghdr* h) {
            if (RTM_NEWROUTE != h->nlmsg_type)
            {
                return;
            }
            const rtmsg* r = (const rtmsg*)NLMSG_DATA(h);
            if (0 != r->rtm_dst_len || RTN_UNICAST != r->rtm_type || RT_TABLE_MAIN != r->rtm_table)
            {
                return;
            }
            int length = (int)RTM_PAYLOAD(h);
            for (const rtattr* at = RTM_RTA(r); RTA_OK(at, length); at = RTA_NEXT(at, length))
            {
                bool wwan = false;
                if (RTA_OIF == at->rta_type && InterfaceUp(*(const int*)RTA_DATA(at), wwan))
                {
                    if (!found)
                    {
                        mobile = wwan;
                    }
                    found = true;
                }
            }
        });
    }
    return found;
}

void KitReachabilityMonitor::Open()
{
    if (fSocket >= 0)
    {
        return;
    }
    fSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fSocket >= 0)
    {
        sockaddr_nl local = {};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (0 != bind(fSocket, (sockaddr*)&local, sizeof local))
        {
            close(fSocket);
            fSocket = -1;
        }
    }
    // The source is added even when the socket could not be opened, so lookup answers still reach
    // Poll.
    if (0 == fSource)
    {
        fSource = KitRunLoop::Main().AddSource([this] { Poll(); });
    }
}

void KitReachabilityMonitor::Close()
{
    if (fSocket >= 0)
    {
        close(fSocket);
        fSocket = -1;
    }
    KitRunLoop::Main().RemoveSource(fSource);
    fSource = 0;
}

// Bumps the lookup number first, so an answer from any earlier lookup no longer matches
// target.lookups and Poll drops it. The thread gets copies of the id, number, name and inbox
// pointer, never the Target, which may be removed meanwhile.
void KitReachabilityMonitor::Resolve(Target& target)
{
    const TargetId id = target.id;
    const uint64_t lookup = ++target.lookups;
    const std::string name = target.text;
    std::shared_ptr<Inbox> inbox = fInbox;
    // Detached: the main thread never waits for it; its answer is dropped
    // when the target has gone or a newer lookup was started.
    std::thread([inbox, id, lookup, name] {
        Inbox::Answer answer{ id, lookup, {} };
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        // SOCK_STREAM keeps getaddrinfo from listing each address once per socket type. A failed
        // lookup still posts an answer, with no addresses, so the target's flags fall to 0.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (0 == getaddrinfo(name.c_str(), nullptr, &hints, &list))
        {
            for (addrinfo* a = list; a; a = a->ai_next)
            {
                sockaddr_storage s = {};
                memcpy(&s, a->ai_addr, a->ai_addrlen < sizeof s ? a->ai_addrlen : sizeof s);
                answer.addresses.push_back(s);
            }
            freeaddrinfo(list);
        }
        std::lock_guard<std::mutex> hold(inbox->lock);
        inbox->answers.push_back(std::move(answer));
    }).detach();
}

KitReachabilityMonitor::TargetId KitReachabilityMonitor::AddTarget(const std::string& text,
                                                                   std::function<void()> changed)
{
    if (text.empty())
    {
        return 0;
    }
    std::unique_ptr<Target> t(new Target());
    t->id = fNextId++;
    t->text = text;
    t->changed = std::move(changed);
    sockaddr_storage s = {};
    sockaddr_in6* six = (sockaddr_in6*)&s;
    sockaddr_in* four = (sockaddr_in*)&s;
    if (1 == inet_pton(AF_INET6, text.c_str(), &six->sin6_addr))
    {
        six->sin6_family = AF_INET6;
        t->addresses.push_back(s);
    }
    else if (1 == inet_pton(AF_INET, text.c_str(), &four->sin_addr))
    {
        four->sin_family = AF_INET;
        t->addresses.push_back(s);
    }
    else
    {
        t->isName = true;
    }
    Open();
    for (const sockaddr_storage& a : t->addresses)
    {
        t->flags = FlagsForAddress((const sockaddr*)&a);
        if (t->flags)
        {
            break;
        }
    }
    // The Target lives on the heap under its unique_ptr, so this reference stays valid after the
    // move into the map.
    Target& added = *t;
    const TargetId id = t->id;
    fTargets[id] = std::move(t);
    if (added.isName)
    {
        Resolve(added);
    }
    return id;
}

void KitReachabilityMonitor::RemoveTarget(TargetId id)
{
    fTargets.erase(id);
    if (fTargets.empty())
    {
        Close();
    }
}

uint32_t KitReachabilityMonitor::GetFlags(TargetId id) const
{
    auto it = fTargets.find(id);
    return it == fTargets.end() ? 0 : it->second->flags;
}

// Each target takes the flags of its first address that gives nonzero flags, or 0 when none does
// or no address is known. Callbacks run only after every target is updated, so each callback's
// GetFlags sees current values and no callback runs while the map is being walked.
void KitReachabilityMonitor::Recompute()
{
    std::vector<TargetId> changed;
    for (auto& entry : fTargets)
    {
        Target& t = *entry.second;
        uint32_t flags = 0;
        for (const sockaddr_storage& a : t.addresses)
        {
            flags = FlagsForAddress((const sockaddr*)&a);
            if (flags)
            {
                break;
            }
        }
        if (flags != t.flags)
        {
            t.flags = flags;
            changed.push_back(t.id);
        }
    }
    for (TargetId id : changed)
    {
        auto it = fTargets.find(id); // a callback may remove targets
        if (it != fTargets.end() && it->second->changed)
        {
            // Copied so the callback stays alive even if it removes its own target.
            const auto f = it->second->changed;
            f();
        }
    }
}

void KitReachabilityMonitor::Poll()
{
    bool routesChanged = false;
    if (fSocket >= 0)
    {
        char buffer[8192];
        while (recv(fSocket, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
        {
            routesChanged = true;
        }
    }
    const double now = KitClock::Now();
    if (routesChanged)
    {
        // Each poll that sees messages moves the mark to now, pushing the recompute kSettle past
        // the last message of a burst.
        fChangedAt = now;
        // Names may now resolve elsewhere: look them up again.
        for (auto& entry : fTargets)
        {
            if (entry.second->isName)
            {
                // Re-resolving bumps every name's lookup number, so answers still waiting in the
                // inbox from before the change are dropped below.
                Resolve(*entry.second);
            }
        }
    }
    bool answered = false;
    {
        std::vector<Inbox::Answer> answers;
        {
            std::lock_guard<std::mutex> hold(fInbox->lock);
            answers.swap(fInbox->answers);
        }
        for (Inbox::Answer& a : answers)
        {
            auto it = fTargets.find(a.id);
            // An answer counts only while its target exists and no newer lookup was started.
            if (it != fTargets.end() && it->second->lookups == a.lookup)
            {
                it->second->addresses = std::move(a.addresses);
                answered = true;
            }
        }
    }
    // An answer with no change pending is backdated by kSettle so it needs no settle wait of its
    // own; a pending change keeps its timing.
    if (answered && fChangedAt < 0.0)
    {
        fChangedAt = now - kSettle;
    }
    // E.g. with the last message at 10.00, polls at 10.01 and 10.02 wait, and the first poll from
    // 10.03 on recomputes and clears the mark.
    if (fChangedAt >= 0.0 && now >= fChangedAt + kSettle)
    {
        fChangedAt = -1.0;
        Recompute();
    }
}

} // namespace Kel
