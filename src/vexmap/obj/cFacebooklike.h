// cFacebooklike: posting a nag of the user's own, as one chain of steps on the answers of
// cFacebook. It logs in, checks the publishing permission (1, 2), reads the profile and keeps
// the user's details in the settings (3), comments the nag on the maker's story and likes the
// comment (4), posts an invitation to the user's wall and likes it (5, 6), and logs out (7).
//
// It reports to its listener, the social screen: "onFBLikeStep" with `step` as each step is
// reached, "onFBLikeSuccess" when every post and like went through, "onFBLikeError" with the
// `step` of the failure (and `reason` "permission" or "error" when the flow itself found the
// fault, "cancelled" when the player cancelled or refused the login), and "onFBLikeFinish" when the
// logout that ends a run has completed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kiln/core/value.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cFacebooklike : public cEventSource,
                      public cReceiver,
                      public std::enable_shared_from_this<cFacebooklike> {
 public:
  static constexpr const char* className = "cFacebooklike";
  // The wall post's fixed texts.
  static constexpr const char* wallMessage =
      "I'm being nagged by the unbelievably funny VEXMAP APP";
  static constexpr const char* wallName = "Quibbleton";
  static constexpr const char* descriptionTail =
      " posted a nag to Quibbleton. What do you think? Could you be funnier?";
  static constexpr const char* captionTail = " posted a nag to Quibbleton";
  // What the simulator's profile gives.
  static constexpr const char* simulatedName = "dummy FB user";
  static constexpr const char* simulatedUser = "test";
  // Who wrote the nag when the profile names nobody (neither a user name nor a name).
  static constexpr const char* nobodyName = "A driver";

  // The global object.
  static const std::shared_ptr<cFacebooklike>& get();
  // Registers the flow as the listener of cFacebook's three events, once.
  static void load();

  std::string errorEventName = "onFBLikeError";
  static constexpr const char* cancelledReason = "cancelled";
  std::string stepEventName = "onFBLikeStep";
  std::string finishEventName = "onFBLikeFinish";
  std::string successEventName = "onFBLikeSuccess";
  std::string comment;  // the nag of the run
  int step = 1;
  // Simulator only: the wall post fails; the permissions check fails.
  bool simulateError = false;
  bool simulatePermissionError = false;

  // Starts a run with the nag text.
  void go(const std::string& text);

  void onFBLogin(const kiln::Table& event);
  void onFBRequest(const kiln::Table& event);
  void onFBError(const kiln::Table& event);

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  // Adds 1 to the step, reports it and performs it with the answer of the step before.
  void prv_nextStep(const kiln::Value& response);
  void prv_checkPermissions(kiln::Value response);
  void prv_takeProfile(const kiln::Value& response);
  void prv_postToWall();
  // Likes the Graph object that the answer names; a run whose answer names none fails.
  void prv_likeAnswer(const kiln::Value& response);
  void prv_fail(const std::string& reason, const kiln::Value& response);
  void prv_send(const std::string& name, kiln::Table fields = {});
};

}  // namespace vexmap
