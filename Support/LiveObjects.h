#pragma once
// The objects of one kind that live in the process, for a step that must reach each of them
// while the process exits (when no owner will destroy them any more).

#include <mutex>
#include <set>

namespace Kelvo::Support
{
    /// A set of live objects under a lock. Made once per kind (LiveObjects<T>::Get) and never
    /// destroyed, so that it still stands while the process exits and its statics go.
    template <typename T>
    class LiveObjects
    {
    public:
        static LiveObjects& Get()
        {
            static LiveObjects* const s_live = new LiveObjects();
            return *s_live;
        }

        void Add(T* in_object)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_objects.insert(in_object);
        }

        /// Waits while ForEach runs.
        void Remove(T* in_object)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_objects.erase(in_object);
        }

        /// Calls in_step for each live object, under the lock: none is removed meanwhile.
        template <typename TStep>
        void ForEach(TStep&& in_step)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (T* const object : m_objects)
            {
                in_step(*object);
            }
        }

    private:
        LiveObjects() = default;

        std::mutex m_mutex;
        std::set<T*> m_objects;
    };
}
