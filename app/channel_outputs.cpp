/*
 * Creates a channel's decoder by RTCM version and its RINEX converter, each returned to the caller
 * and bound to the given channel.
 */
#include "app/channel_outputs.h"

#include "net/ntrip_channel.h"
#include "rinex/rtcm3_rinex.h"
#include "rtcm/rtcm2_dec.h"
#include "rtcm/rtcm3_dec.h"

namespace corvane {

std::unique_ptr<StreamDecoder> StandardChannelOutputs::CreateDecoder(int rtcmVersion,
                                                                     NtripChannel& owner) const {
    // In text-only mode a channel that neither logs decoded text nor reads health gets no decoder;
    // versions other than 2 and 3 get none either.
    if (textOnly_ && !owner.textEnabled && !owner.healthEnabled) return nullptr;
    if (rtcmVersion == 2) return std::make_unique<RTCM2Dec>(&owner);
    if (rtcmVersion == 3) return std::make_unique<RTCM3Dec>(&owner);
    return nullptr;
}

std::unique_ptr<StreamDecoder> StandardChannelOutputs::CreateRinex(NtripChannel& owner) const {
    return std::make_unique<RTCM3Rinex>(&owner, rinexStart_, rinexVersion_);
}

}  // namespace corvane
