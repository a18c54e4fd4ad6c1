// A message layer for tests: records every message and beep, answers from a
// queue (OK when the queue is empty), and restores the previous layer.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/msgbox.h"

class CRecordingMessageLayer final : public CMessageLayer {
public:
    CRecordingMessageLayer() { m_pPrevious = SetMessageLayer(this); }
    ~CRecordingMessageLayer() override { SetMessageLayer(m_pPrevious); }
    CRecordingMessageLayer(const CRecordingMessageLayer&) = delete;
    CRecordingMessageLayer& operator=(const CRecordingMessageLayer&) = delete;

    int Show(const CMessage& message) override
    {
        m_messages.push_back(message);
        if (m_answers.empty()) return IDOK;
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void Beep(unsigned nType) override { m_beeps.push_back(nType); }

    // The texts shown so far, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const CMessage& m : m_messages) texts.push_back(m.strText);
        return texts;
    }
    void Clear()
    {
        m_messages.clear();
        m_beeps.clear();
    }

    std::vector<CMessage> m_messages;
    std::vector<unsigned> m_beeps;
    std::deque<int> m_answers;

private:
    CMessageLayer* m_pPrevious;
};
