// The connection server's callbacks as a manager receives them: every callback is queued, with its
// arguments, to the thread of the manager that owns the connection, and runs there in the order the
// server made it. A manager hands this proxy, never itself, with each request it makes of the server. Given
// a backlog, the proxy queues only the datagrams that fit in it and drops the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "components/queued_call.h"
#include "core/thread/component.h"
#include "core/thread/work_dispatcher.h"
#include "net/connection_sink.h"
#include "net/datagram_backlog.h"

namespace ringwell {

class ConnectionSinkProxy final : public IVsConnectionSink {
  public:
    // `target` is the manager's own sink; `owner`, the manager, stays alive while calls are queued to it.
    [[nodiscard]] static std::shared_ptr<ConnectionSinkProxy> Create(
        ComponentPtr<IVsUnknown> owner, IVsConnectionSink& target, VsWorkTarget where,
        std::shared_ptr<DatagramBacklog> backlog = nullptr) {
        return std::shared_ptr<ConnectionSinkProxy>(
            new ConnectionSinkProxy(std::move(owner), target, std::move(where), std::move(backlog)));
    }

    void OnListening(std::uint32_t connectionId) override {
        Post(&IVsConnectionSink::OnListening, connectionId);
    }
    void OnConnected(std::uint32_t connectionId) override {
        Post(&IVsConnectionSink::OnConnected, connectionId);
    }
    void OnAccepted(std::uint32_t connectionId, std::uint32_t listeningId, CVsInetAddress peer,
                    int socket) override {
        Post(&IVsConnectionSink::OnAccepted, connectionId, listeningId, std::move(peer), socket);
    }
    void OnData(std::uint32_t connectionId, std::vector<std::uint8_t> data) override {
        Post(&IVsConnectionSink::OnData, connectionId, std::move(data));
    }
    void OnPacket(std::uint32_t connectionId, CVsInetAddress source,
                  std::vector<std::uint8_t> data) override {
        if (!backlog_) {
            Post(&IVsConnectionSink::OnPacket, connectionId, std::move(source), std::move(data));
            return;
        }
        DatagramBacklog::Place place = backlog_->Admit(data.size());
        if (!place) return;
        // The owner keeps the target alive; the place goes with the call, and comes back when the call has
        // run or is thrown away.
        CVsWorkDispatcher::PostWork(
            where_, VsWork([owner = owner_, target = target_, connectionId, source = std::move(source),
                            data = std::move(data), place = std::move(place)]() mutable {
                target->OnPacket(connectionId, std::move(source), std::move(data));
            }));
    }
    void OnSendReady(std::uint32_t connectionId) override {
        Post(&IVsConnectionSink::OnSendReady, connectionId);
    }
    void OnClosed(std::uint32_t connectionId) override { Post(&IVsConnectionSink::OnClosed, connectionId); }
    void OnDetached(std::uint32_t connectionId, int socket) override {
        Post(&IVsConnectionSink::OnDetached, connectionId, socket);
    }

  private:
    ConnectionSinkProxy(ComponentPtr<IVsUnknown> owner, IVsConnectionSink& target, VsWorkTarget where,
                        std::shared_ptr<DatagramBacklog> backlog)
        : owner_(std::move(owner)),
          target_(&target),
          where_(std::move(where)),
          backlog_(std::move(backlog)) {}

    template <class... Params, class... Args>
    void Post(void (IVsConnectionSink::*operation)(Params...), Args&&... args) {
        CVsWorkDispatcher::PostWork(
            where_, MakeQueuedCallOn(owner_, target_, operation, std::forward<Args>(args)...));
    }

    const ComponentPtr<IVsUnknown> owner_;
    IVsConnectionSink* const target_;
    const VsWorkTarget where_;
    const std::shared_ptr<DatagramBacklog> backlog_;
};

}  // namespace ringwell
