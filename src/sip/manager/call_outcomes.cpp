#include "sip/manager/call_outcomes.h"

#include <algorithm>
#include <string>

#include "sip/manager/call_control.h"
#include "sip/manager/line_record.h"
#include "sip/manager/line_table.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_transaction.h"
#include "sip/message/sip_message.h"

namespace ringwell {
namespace {

// Ends the dialog's call from our side.
void PostBye(CSipDialog& dialog) {
    CLineRecord bye;
    bye.kind = RequestKind::HangUp;
    dialog.PostRequest(bye);
}

}  // namespace

void CallOutcomes::ShowText(const CSipLine& line, std::int32_t category, std::string_view key,
                            std::string_view extra) {
    std::string text(manager_.Peers().UiText(key).view());
    text += extra;
    manager_.Peers().UiLineText(line.line, category, CVsString(text));
}

bool CallOutcomes::StartMedia(CSipLine& line, std::string_view sdp) {
    const SipCodecTable& table = manager_.Codecs();
    const auto answer =
        ParseSdpAnswer(sdp, table.codecs, table_.EnabledFor(line), manager_.Settings().forceInBandDtmf);
    if (!answer) return false;
    ISipPeers& peers = manager_.Peers();
    line.remoteMediaAddress = answer->address;
    line.remoteMediaPort = answer->port;
    peers.RtpSetRemoteAddress(line.line, answer->address, answer->port);
    line.telephoneEvent = answer->telephoneEvent;
    if (answer->telephoneEvent) {
        peers.RtpSetPayloadTypes(line.line, answer->telephoneEventPayload, kDefaultDtmfPayload,
                                 manager_.Settings().dtmfPayload);
    }
    for (const auto& m : answer->mappings) {
        if (m.peerPayload != 0xFFFFFFFFU)
            peers.RtpSetPayloadTypes(line.line, m.peerPayload, m.internalType, m.localPayload);
    }
    line.offered = answer->offered;
    line.frames = answer->frames;
    line.chosenCodec = answer->chosenInternalType;
    line.chosenFrame = answer->chosenFrame;
    peers.RtpSetCurrentCodec(line.line, line.chosenCodec);
    if (!line.chosenCodec) {
        peers.CodecStop(line.line);
        return false;
    }
    peers.UiLineCodec(line.line, *line.chosenCodec);
    if (line.state == CallState::Connected) peers.CodecStart(line.line, *line.chosenCodec, line.chosenFrame);
    return true;
}

bool CallOutcomes::IsEstablished(const CVsString& callId) const {
    const CSipLine* line = table_.FindByCallId(callId);
    return line != nullptr && !line->removed && IsLineStateIn15To18(line->state);
}

int CallOutcomes::ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) {
    if (table_.FindByCallId(dialog.callId) != nullptr) return 0;
    if (table_.IsBusyForIncoming(static_cast<std::uint32_t>(dialog.slot))) return 486;
    if (!request.replaces.IsEmpty()) {
        // Replaces names a call of ours by both its tags, and only a call that is up may be replaced.
        const CVsString callId = CallIdOf(request.replaces);
        const CVsString toTag = request.replaces.GetParameter("to-tag");
        const CVsString fromTag = request.replaces.GetParameter("from-tag");
        CSipDialog* replaced = manager_.FindDialog(callId);
        if (replaced == nullptr || toTag.IsEmpty() || fromTag.IsEmpty() || toTag != replaced->local.Tag() ||
            fromTag != replaced->remote.Tag() || !IsEstablished(callId)) {
            return 481;
        }
    }
    if (request.bodyIsSdp && !request.body.IsEmpty()) {
        const auto offer = ParseSdpAnswer(request.body.view(), manager_.Codecs().codecs,
                                          manager_.Codecs().enabled, manager_.Settings().forceInBandDtmf);
        if (offer && !offer->chosenInternalType) return 488;
    }
    return 0;
}

std::optional<int> CallOutcomes::AnswerReInvite(CSipDialog& dialog, const CSipMessage& request) {
    CSipLine* line = table_.FindByCallId(dialog.callId);
    if (line == nullptr || line->removed || !dialog.established) return std::nullopt;
    if (request.bodyIsSdp && !request.body.IsEmpty()) {
        const auto offer = ParseSdpAnswer(request.body.view(), manager_.Codecs().codecs,
                                          table_.EnabledFor(*line), manager_.Settings().forceInBandDtmf);
        if (!offer || !offer->chosenInternalType) return 488;
        StartMedia(*line, request.body.view());
    }
    return 200;
}

void CallOutcomes::ReportProgress(CSipLine& line, const CSipTransaction& t) {
    if (!t.IsClient() || t.status == 0) return;
    for (const auto& referrer : line.referrers) {
        if (manager_.FindDialog(referrer) == nullptr) continue;
        CLineRecord record;
        record.kind = RequestKind::Progress;
        record.event = CVsString("refer");
        record.subscriptionState = CVsString(t.IsCompleted() ? "terminated" : "active");
        if (t.IsCompleted()) record.subscriptionReason = CVsString("noresource");
        record.notifyBody = CVsString("SIP/2.0 " + std::to_string(t.status) + " " +
                                      std::string(t.reason.view()) + "\r\n\r\n");
        manager_.FindDialog(referrer)->PostRequest(record);
    }
    if (t.IsCompleted()) line.referrers.clear();
}

void CallOutcomes::OnInviteDone(CSipDialog& dialog, CSipTransaction& t) {
    if (t.IsClient() && !t.IsCompleted() && t.status == 0) {
        // A redirect is followed by a new INVITE of the same call, and the user is told the call moves on.
        if (t.record.kind == RequestKind::Call && t.record.redirects > 0) {
            if (CSipLine* line = table_.FindByCallId(dialog.callId); line != nullptr && !line->removed)
                ShowText(*line, 5, "ui_messages:BeingForwarded");
        }
        return;
    }
    ISipPeers& peers = manager_.Peers();
    CSipLine* line = table_.FindByCallId(dialog.callId);
    if (line == nullptr) {
        if (!t.IsServer() || t.status != 180) return;
        std::uint32_t number = table_.ChooseIncomingLine(false);
        if (number == 0) number = table_.ChooseIncomingLine(true);
        if (number == 0) return;
        CSipLine& made =
            table_.MakeLine(LineId(number), static_cast<std::uint32_t>(dialog.slot), dialog.callId);
        made.joinReference = t.record.replaces;
        table_.SetLineState(made, CallState::IncomingOffered);
        if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(made, t.body.view());
        peers.UiRemoteParty(made.line, dialog.callId, dialog.remote.DisplayName(),
                            dialog.remote.Uri().Format());
        return;
    }
    if (line->removed || line->state == CallState::Busy || line->state == CallState::Reorder) return;

    ReportProgress(*line, t);
    const bool ending = IsLineStateIn19To24(line->state);
    const RequestKind kind = t.record.kind;

    if (t.IsProvisional()) {
        if (!t.IsClient() || kind != RequestKind::Call || ending || !IsLineStateIn8To13Or15(line->state))
            return;
        peers.UiRemoteParty(line->line, dialog.callId, dialog.remote.DisplayName(),
                            dialog.remote.Uri().Format());
        switch (t.status) {
            case 100:
                table_.SetLineState(*line, CallState::Trying);
                break;
            case 180:
                table_.SetLineState(*line, CallState::RemoteRinging);
                break;
            case 181:
                table_.SetLineState(*line, CallState::BeingForwarded);
                break;
            case 182:
                table_.SetLineState(*line, CallState::Queued);
                break;
            case 183:
                if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(*line, t.body.view());
                table_.SetLineState(*line, CallState::SessionProgress);
                break;
            default:
                break;
        }
        return;
    }

    if (t.IsServer() && t.ackMissing) {
        // Our answer was never confirmed: the caller may not know the call is up, so it is hung up.
        if (!ending) {
            PostBye(dialog);
            ShowText(*line, 4, "ui_messages:HungUp");
            table_.EndLine(*line);
        }
        return;
    }
    if (t.IsSuccess() && (ending || kind == RequestKind::HangUp) && t.IsClient()) {
        // A 200 crossed our CANCEL: the far end is in a call, and only a BYE ends it.
        PostBye(dialog);
        if (!line->removed) ShowText(*line, 4, "ui_messages:HungUp");
        table_.EndLine(*line);
        return;
    }
    if (!ending && t.status != 487) {
        if (t.IsSuccess()) {
            peers.UiRemoteParty(line->line, dialog.callId, dialog.remote.DisplayName(),
                                dialog.remote.Uri().Format());
            if (t.IsClient()) {
                if (kind == RequestKind::Call || kind == RequestKind::Resume) {
                    if (t.bodyIsSdp && !t.body.IsEmpty() && !StartMedia(*line, t.body.view())) {
                        // An answer without a codec in common would connect in silence.
                        PostBye(dialog);
                        ShowText(*line, 7, "ui_messages:CallFailed", "488 Not Acceptable Here");
                        table_.SetLineState(*line, CallState::Reorder);
                        return;
                    }
                    line->holdRefused = false;
                    table_.SetLineState(*line, CallState::Connected);
                } else if (kind == RequestKind::Hold) {
                    table_.SetLineState(*line, CallState::OnHold);
                }
            } else {
                if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(*line, t.body.view());
                if (line->state == CallState::IncomingRinging || line->state == CallState::Answering) {
                    table_.SetLineState(*line, CallState::Connected);
                }
            }
            return;
        }
        if (t.IsServer()) return;
        if ((kind == RequestKind::Hold || kind == RequestKind::Resume) && t.status != 408 &&
            t.status != 481) {
            // A refused hold or resume keeps the call as it was.
            line->holdRefused = true;
            table_.SetLineState(*line, kind == RequestKind::Hold ? CallState::Connected : CallState::OnHold);
            return;
        }
        if (kind == RequestKind::Hold || kind == RequestKind::Resume) {
            if (t.status == 408) {
                PostBye(dialog);
            }
            ShowText(*line, 4, "ui_messages:HungUp");
            table_.EndLine(*line);
            return;
        }
        table_.SetLineState(*line, CallState::Reorder);
        // The text ends in its own blank: "Call failed: 486 Busy Here".
        ShowText(*line, 7, "ui_messages:CallFailed",
                 std::to_string(t.status) + " " + std::string(t.reason.view()));
        return;
    }
    if (!t.IsSuccess()) {
        if (!line->removed) ShowText(*line, 4, "ui_messages:HungUp");
        table_.EndLine(*line);
    }
}

void CallOutcomes::OnByeDone(CSipDialog& dialog, CSipTransaction& t) {
    CSipLine* line = table_.FindByCallId(dialog.callId);
    if (line == nullptr || line->removed) return;
    if (t.IsClient() && !t.IsCompleted()) return;
    const bool established = IsEstablished(dialog.callId);
    const LineId id = line->line;
    const std::uint32_t account = line->account;
    const bool wasActive = id == table_.ActiveLine();
    ShowText(*line, 4, "ui_messages:HungUp");
    table_.EndLine(*line);
    // "BYE with Also" asks us to call someone: only a peer we are in a call with may ask that.
    if (t.IsServer() && !t.record.also.IsEmpty() && established) {
        CSipLine& fresh = table_.MakeLine(id, account, std::nullopt);
        table_.SetLineState(fresh, CallState::LineChosen);
        calls_.PlaceOn(fresh, t.record.also, CSipUri());
        ShowText(fresh, 5, "ui_messages:BeingForwarded");
        if (wasActive) {
            calls_.SelectLine(id);
            manager_.Peers().UiShowLine(id, false);
        }
    }
}

void CallOutcomes::OnReferDone(CSipDialog& dialog, CSipTransaction& t) {
    CSipLine* line = table_.FindByCallId(dialog.callId);
    if (!t.IsCompleted()) return;
    if (t.IsClient()) {
        if (t.IsSuccess() || line == nullptr) return;
        CLineRecord bye;
        bye.kind = RequestKind::HangUp;
        bye.also = t.record.referTo;
        dialog.PostRequest(bye);
        if (!line->removed) {
            line->state = CallState::HangingUp;
            table_.EndLine(*line);
        }
        return;
    }
    if (!t.IsSuccess() || t.record.referTo.IsEmpty()) return;
    std::uint32_t number = table_.ChooseIncomingLine(false);
    if (number == 0) number = table_.ChooseIncomingLine(true);
    if (number == 0) return;
    const std::uint32_t account =
        line != nullptr ? line->account : static_cast<std::uint32_t>(std::max(dialog.slot, 0));
    CSipLine& fresh = table_.MakeLine(LineId(number), account, std::nullopt);
    table_.SetLineState(fresh, CallState::LineChosen);
    calls_.SelectLine(fresh.line);
    manager_.Peers().UiShowLine(fresh.line, false);
    fresh.relatedCallId = dialog.callId;
    fresh.referrers.push_back(dialog.callId);
    calls_.PlaceOn(fresh, t.record.referTo, t.record.replaces);
}

void CallOutcomes::OnNotifyDone(CSipDialog& dialog, CSipTransaction& t) {
    if (!t.IsServer()) return;
    CSipLine* line = table_.FindByCallId(dialog.callId);
    if (line == nullptr || line->removed) return;
    const auto report = CSipMessage::Parse(t.request.body.view());
    if (!report || report->isRequest) return;
    if (!report->reasonPhrase.IsEmpty())
        ShowText(*line, 9, "ui_messages:ReferCallForward", report->reasonPhrase.view());
    if (report->statusCode < 200) return;
    if (report->statusCode <= 299) {
        if (!line->consultationCallId.IsEmpty()) {
            if (CSipLine* consultation = table_.FindByCallId(line->consultationCallId))
                calls_.HangUp(consultation->line);
        }
        calls_.HangUp(line->line);
        return;
    }
    line->consultationCallId.Release();
    const LineId id = line->line;
    calls_.SelectLine(id);
    manager_.Peers().UiShowLine(id, false);
}

}  // namespace ringwell
